// The POSIX functions behind the OS table; internal to platform/posix/.
#ifndef SKEINDO_PLATFORM_POSIX_POSIX_CALLS_H_
#define SKEINDO_PLATFORM_POSIX_POSIX_CALLS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os.h"

namespace skeindo {
namespace posix {

std::uint32_t OpenFile(const char* path, FileAccess access, OsHandle* handle);
bool ReadFile(OsHandle file, void* buffer, std::uint32_t size,
              std::uint32_t* got);
void CloseHandle(OsHandle handle);
bool DeleteFile(const char* path);
bool MapFile(OsHandle file, FileAccess access, OsHandle* mapping, void** view,
             std::size_t* length);
void UnmapView(void* view, std::size_t length);
void SetWriteTimeNow(OsHandle file);
void GetLocalTime(LocalTime* now);
void Sleep(std::uint32_t ms);
GuardResult GuardMemoryFaults(void (*fn)(void*), void* context);
std::uint32_t ShortPath(const char* long_name, char* buffer,
                        std::uint32_t capacity);
bool ExpandCommand(const char* command_template, const char* const args[3],
                   std::string* expanded);
bool RunChild(const char* command_template, const char* const args[3],
              const char* expanded, std::int32_t* exit_code);
const char* RawCommandLine();
void WriteConsole(const char* text, std::size_t length);
void WriteError(const char* text, std::size_t length);
bool FileSize(OsHandle file, std::uint64_t* size);
bool PathExists(const char* path);
bool GetEnvironment(const char* name, std::string* value);
std::uint32_t ListFolder(const char* path,
                         void (*each)(void* context, const char* name),
                         void* context);
std::uint32_t OpenSmallFile(const char* path, FileAccess access,
                            OsHandle* handle);
bool ReadAt(OsHandle file, std::uint64_t offset, void* buffer,
            std::uint32_t size, std::uint32_t* got);
bool WriteAt(OsHandle file, std::uint64_t offset, const void* bytes,
             std::uint32_t size);
bool GetWriteTime(OsHandle file, std::uint64_t* time);
bool SetWriteTime(OsHandle file, std::uint64_t time);

}  // namespace posix
}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_POSIX_POSIX_CALLS_H_
