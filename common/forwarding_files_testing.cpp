/*
 * Hands each file call to the real file system with the same arguments and returns its result code
 * unchanged. The class keeps no state of its own: handles, positions, locks and the last error all
 * live in the real object. A test class derived from it can therefore fail one call and leave the
 * others working on real files.
 */
#include "common/forwarding_files_testing.h"

namespace kaliven::test {

using platform::Handle;

uint16_t ForwardingFiles::Open(std::string_view path, platform::Access access, platform::Sharing sharing,
                               Handle& out) {
  // The handle comes from the real system, so it stays valid for every other forwarded call.
  return Real().Open(path, access, sharing, out);
}
uint16_t ForwardingFiles::Create(std::string_view path, Handle& out) { return Real().Create(path, out); }
uint16_t ForwardingFiles::CreateUnique(std::string_view directory, std::string& name, Handle& out) {
  return Real().CreateUnique(directory, name, out);
}
uint16_t ForwardingFiles::Close(Handle handle) { return Real().Close(handle); }
uint16_t ForwardingFiles::Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) {
  // The count goes straight into the caller's variable, so a short read is seen as it happened.
  return Real().Read(handle, buffer, count, got);
}
uint16_t ForwardingFiles::Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) {
  return Real().Write(handle, buffer, count, written);
}
uint16_t ForwardingFiles::Seek(Handle handle, int64_t offset, platform::SeekFrom from, int64_t& position) {
  return Real().Seek(handle, offset, from, position);
}
uint16_t ForwardingFiles::ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) {
  return Real().ReadAt(handle, offset, buffer, count, got);
}
uint16_t ForwardingFiles::WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count,
                                  uint32_t& written) {
  // Goes directly to the real WriteAt, not through this class's Write or Seek. A test that
  // overrides Write alone does not catch these writes.
  return Real().WriteAt(handle, offset, buffer, count, written);
}
uint16_t ForwardingFiles::Size(Handle handle, uint64_t& size) { return Real().Size(handle, size); }
uint16_t ForwardingFiles::Truncate(Handle handle, uint64_t size) { return Real().Truncate(handle, size); }
uint16_t ForwardingFiles::Commit(Handle handle) { return Real().Commit(handle); }
uint16_t ForwardingFiles::Duplicate(Handle handle, Handle& out) { return Real().Duplicate(handle, out); }
uint16_t ForwardingFiles::LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return Real().LockRegion(handle, offset, length);
}
uint16_t ForwardingFiles::UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return Real().UnlockRegion(handle, offset, length);
}
uint16_t ForwardingFiles::Delete(std::string_view path) { return Real().Delete(path); }
uint16_t ForwardingFiles::Rename(std::string_view from, std::string_view to) { return Real().Rename(from, to); }
uint16_t ForwardingFiles::Replace(std::string_view from, std::string_view to) { return Real().Replace(from, to); }
uint16_t ForwardingFiles::GetAttributes(std::string_view path, uint8_t& attributes) {
  return Real().GetAttributes(path, attributes);
}
// Reports the real system's last error. An override that fails a call by itself leaves this
// unchanged, so a test of code that reads the error, as ProbeFileSharing does after CreateUnique,
// has to override LastError too.
platform::ExtendedError ForwardingFiles::LastError() const { return Real().LastError(); }

}  // namespace kaliven::test
