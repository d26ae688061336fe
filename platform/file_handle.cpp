#include "platform/file_handle.h"

namespace skeindo {

FileHandle::~FileHandle() { Close(); }

void FileHandle::Close() {
  if (handle != kInvalidHandle) {
    g_os.close_handle(handle);
    handle = kInvalidHandle;
  }
}

MappedFile::~MappedFile() { Release(); }

bool MappedFile::Map(FileAccess access) {
  return g_os.map_file(handle, access, &mapping, &view, &length);
}

void MappedFile::ReleaseMapping() {
  if (view != nullptr) {
    g_os.unmap_view(view, length);
    view = nullptr;
  }
  if (mapping != kInvalidHandle) {
    g_os.close_handle(mapping);
    mapping = kInvalidHandle;
  }
}

void MappedFile::Release() {
  ReleaseMapping();
  Close();
}

}  // namespace skeindo
