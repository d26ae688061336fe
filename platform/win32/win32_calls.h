// The Win32 functions behind the OS table; internal to platform/win32/.
//
// Their names differ from the KERNEL32 functions they wrap (and from the A/W
// macros of <windows.h>) so that both can be used side by side.
#ifndef SKEINDO_PLATFORM_WIN32_WIN32_CALLS_H_
#define SKEINDO_PLATFORM_WIN32_WIN32_CALLS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os.h"

namespace skeindo {
namespace win32 {

std::uint32_t OpenExisting(const char* path, FileAccess access,
                           OsHandle* handle);
// Reaching the end of the file is a success with *got 0; on failure *got is left as it was.
bool ReadBytes(OsHandle file, void* buffer, std::uint32_t size,
               std::uint32_t* got);
void CloseAny(OsHandle handle);
bool DeletePath(const char* path);
// Fails on an empty file. On success the caller owns two things: the view, released by UnmapWhole,
// and the mapping handle, which UnmapWhole does not touch and CloseAny must close.
bool MapWhole(OsHandle file, FileAccess access, OsHandle* mapping,
              void** view, std::size_t* length);
void UnmapWhole(void* view, std::size_t length);
void StampWriteTime(OsHandle file);
void ReadLocalTime(LocalTime* now);
void SleepFor(std::uint32_t ms);
// After a fault the frames of fn are abandoned without running destructors, so fn must hold
// nothing that needs cleanup. Guards may nest: the outer jump target is put back on return.
GuardResult GuardMemoryFaults(void (*fn)(void*), void* context);
std::uint32_t ShortPathOf(const char* long_name, char* buffer,
                          std::uint32_t capacity);
bool ExpandCommand(const char* command_template, const char* const args[3],
                   std::string* expanded);
bool RunChild(const char* command_template, const char* const args[3],
              const char* expanded, std::int32_t* exit_code);
const char* RawCommandLine();
void WriteToConsole(const char* text, std::size_t length);
void WriteToError(const char* text, std::size_t length);
bool FileSizeOf(OsHandle file, std::uint64_t* size);
// An error other than "file not found" or "path not found", such as access denied, counts as
// existing.
bool PathExists(const char* path);
bool GetEnvironment(const char* name, std::string* value);
// Calls each for every entry but "." and ".."; name lies in a buffer that the next entry
// overwrites, so it must be copied to be kept.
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

}  // namespace win32
}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_WIN32_WIN32_CALLS_H_
