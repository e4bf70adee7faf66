/*
 * Puts a file system in front of the real one that fails chosen calls and can kill the process
 * during a marker write-back. The environment text is parsed into rules; a call that rules can
 * name asks Fails first and reaches the real services when no rule fires, except that a failed
 * close still closes. Later calls bring only a handle, so each successful open records its path
 * for them. Writes count towards the crash only between EnterMarkerWrite and LeaveMarkerWrite, and
 * only in the first such pair.
 */
#include "engine/test_fault_hook.h"

#include <signal.h>

#include <cstdlib>
#include <map>

#include "platform/dos_error.h"
#include "platform/files.h"
#include "platform/large_array.h"

namespace kaliven {

namespace {

using platform::Handle;
constexpr uint16_t kInjected = platform::dos::kAccessDenied;

// Forwards every call to the real file services, failing the calls the rules
// name and counting writes for the crash point.
class FaultingFiles : public platform::FileSystem {
 public:
  FaultingFiles(std::vector<FaultRule> rules, long crashAt) : rules_(std::move(rules)), crashAt_(crashAt) {}
  void Arm() { armed_ = crashAt_ > 0 && !spent_; }
  // Ends the one write-back that can crash. With a crash point of 5 and three writes in that
  // write-back, nothing is killed, and spent_ keeps later write-backs from being counted.
  void Disarm() {
    if (armed_) spent_ = true;
    armed_ = false;
  }

  uint16_t Open(std::string_view p, platform::Access a, platform::Sharing s, Handle& out) override {
    if (Fails("Open", p)) return kInjected;
    // Kept in a local because Opened takes the handle by value: with the open nested in the
    // argument list, out could be read before it is filled, as C++ leaves the order of arguments
    // open.
    uint16_t result = real().Open(p, a, s, out);
    return Opened(result, out, p);
  }
  uint16_t OpenForRewrite(std::string_view p, Handle& out) override {
    if (Fails("OpenForRewrite", p)) return kInjected;
    uint16_t result = real().OpenForRewrite(p, out);
    return Opened(result, out, p);
  }
  uint16_t CreateForRewrite(std::string_view p, Handle& out) override {
    if (Fails("CreateForRewrite", p)) return kInjected;
    uint16_t result = real().CreateForRewrite(p, out);
    return Opened(result, out, p);
  }
  uint16_t Create(std::string_view p, Handle& out) override {
    if (Fails("Create", p)) return kInjected;
    uint16_t result = real().Create(p, out);
    return Opened(result, out, p);
  }
  uint16_t CreateUnique(std::string_view d, std::string& n, Handle& out) override {
    // The file has no name yet, so the rule's text is looked for in the folder; later calls on the
    // handle are matched by the new name.
    if (Fails("CreateUnique", d)) return kInjected;
    uint16_t result = real().CreateUnique(d, n, out);
    return Opened(result, out, n);
  }
  uint16_t Close(Handle h) override {
    // The path is looked up before it is erased, or a rule with a path text could not match.
    // Erasing it keeps a reused handle from inheriting the old path.
    bool fail = Fails("Close", PathOf(h));
    paths_.erase(h);
    uint16_t result = real().Close(h);  // a failing close still closes, as on DOS
    return fail ? kInjected : result;
  }
  uint16_t Read(Handle h, void* b, uint32_t c, uint32_t& got) override {
    if (Fails("Read", PathOf(h))) return kInjected;
    return real().Read(h, b, c, got);
  }
  uint16_t Write(Handle h, const void* b, uint32_t c, uint32_t& written) override {
    if (Fails("Write", PathOf(h))) return kInjected;
    // A write failed by a rule has already returned and is not counted.
    CountWrite();
    return real().Write(h, b, c, written);
  }
  uint16_t Seek(Handle h, int64_t o, platform::SeekFrom f, int64_t& p) override { return real().Seek(h, o, f, p); }
  uint16_t ReadAt(Handle h, uint64_t o, void* b, uint32_t c, uint32_t& got) override {
    return real().ReadAt(h, o, b, c, got);
  }
  uint16_t WriteAt(Handle h, uint64_t o, const void* b, uint32_t c, uint32_t& written) override {
    CountWrite();
    return real().WriteAt(h, o, b, c, written);
  }
  uint16_t Size(Handle h, uint64_t& size) override { return real().Size(h, size); }
  uint16_t Truncate(Handle h, uint64_t size) override {
    CountWrite();
    return real().Truncate(h, size);
  }
  uint16_t Commit(Handle h) override { return real().Commit(h); }
  uint16_t Duplicate(Handle h, Handle& out) override { return real().Duplicate(h, out); }
  uint16_t LockRegion(Handle h, uint32_t o, uint32_t l) override { return real().LockRegion(h, o, l); }
  uint16_t UnlockRegion(Handle h, uint32_t o, uint32_t l) override { return real().UnlockRegion(h, o, l); }
  uint16_t Delete(std::string_view p) override { return real().Delete(p); }
  uint16_t Rename(std::string_view f, std::string_view t) override {
    // Only the new name is matched, not the old one.
    if (Fails("Rename", t)) return kInjected;
    return real().Rename(f, t);
  }
  uint16_t GetAttributes(std::string_view p, uint8_t& a) override { return real().GetAttributes(p, a); }
  // An injected failure stands for a fault that a retry may mend (a failing
  // disk), not for a permission refusal, which is never retried.
  platform::ExtendedError LastError() const override {
    return injectedLast_ ? platform::ExtendedErrorForCode(platform::dos::kGeneralFailure)
                         : platform::RealFiles().LastError();
  }
  uint16_t BeginRewrite(Handle h) override {
    if (Fails("BeginRewrite", PathOf(h))) return kInjected;
    return real().BeginRewrite(h);
  }
  uint16_t FinishRewrite(Handle h) override {
    bool fail = Fails("FinishRewrite", PathOf(h));
    if (fail) {
      real().Close(h);  // the rewrite is abandoned, the handle gone
      paths_.erase(h);
      return kInjected;
    }
    paths_.erase(h);
    return real().FinishRewrite(h);
  }

 private:
  static platform::FileSystem& real() { return platform::RealFiles(); }

  // Call after the open itself: handle is the one it returned.
  uint16_t Opened(uint16_t result, Handle handle, std::string_view path) {
    if (result == platform::dos::kOk) paths_[handle] = std::string(path);
    return result;
  }
  std::string PathOf(Handle h) const {
    auto found = paths_.find(h);
    return found == paths_.end() ? std::string() : found->second;
  }
  // Rules are tried in order and the first to fire ends the search, so later rules do not count
  // that call. With "Open#1,Open#1" the first Open fires rule one; the second makes that count 2
  // and fires rule two at its count of 1, so two opens in a row fail. The path text is matched
  // case-sensitively.
  bool Fails(const std::string& operation, std::string_view path) {
    for (size_t i = 0; i < rules_.size(); ++i) {
      const FaultRule& rule = rules_[i];
      if (rule.operation != operation) continue;
      if (!rule.pathPart.empty() && path.find(rule.pathPart) == std::string_view::npos) continue;
      long count = ++calls_[i];
      if (rule.nth == 0 || count == rule.nth) return injectedLast_ = true;
    }
    return injectedLast_ = false;
  }
  // Called before the real write. SIGKILL cannot be caught, so no destructor or flush tidies up
  // afterwards.
  void CountWrite() {
    if (armed_ && ++writes_ >= crashAt_) raise(SIGKILL);
  }

  std::vector<FaultRule> rules_;
  std::map<size_t, long> calls_;
  std::map<Handle, std::string> paths_;
  long crashAt_;
  long writes_ = 0;
  bool armed_ = false;
  bool spent_ = false;
  bool injectedLast_ = false;
};

FaultingFiles* faulting = nullptr;

}  // namespace

// "Write@LOGON#2,Close" gives {Write, LOGON, 2} and {Close, "", 0}. The number is cut off at the
// first '#' before '@' is looked for, so a path text cannot contain '#'.
std::vector<FaultRule> ParseFaultRules(std::string_view text) {
  std::vector<FaultRule> rules;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view entry = text.substr(0, comma);
    // Moved on before the entry is parsed, so that the continue for a bad entry cannot meet the
    // same entry again.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    FaultRule rule;
    size_t hash = entry.find('#');
    if (hash != std::string_view::npos) {
      rule.nth = std::strtol(std::string(entry.substr(hash + 1)).c_str(), nullptr, 10);
      // "Write#0" and "Write#x" both parse to 0 and are dropped, as 0 would otherwise mean every
      // call.
      if (rule.nth < 1) continue;
      entry = entry.substr(0, hash);
    }
    size_t at = entry.find('@');
    if (at != std::string_view::npos) {
      rule.pathPart = std::string(entry.substr(at + 1));
      entry = entry.substr(0, at);
    }
    rule.operation = std::string(entry);
    if (!rule.operation.empty()) rules.push_back(rule);
  }
  return rules;
}

void InstallFaultHooksFromEnvironment() {
  // An empty value is ruled out first because it would parse to 0, which is a valid budget.
  if (const char* memory = std::getenv("KALIVEN_TEST_LARGE_ARRAY_MEMORY"); memory != nullptr && *memory != '\0') {
    platform::SetLargeArrayMemoryBudget(std::strtoull(memory, nullptr, 10));
  }
  const char* fail = std::getenv("KALIVEN_TEST_FAIL");
  const char* crash = std::getenv("KALIVEN_TEST_CRASH_IN_MARKER_WRITE");
  std::vector<FaultRule> rules = ParseFaultRules(fail != nullptr ? fail : "");
  long crashAt = crash != nullptr ? std::strtol(crash, nullptr, 10) : 0;
  if (rules.empty() && crashAt < 1) return;
  // Static because SetFiles is given its address, which has to stay valid after this function
  // returns.
  static FaultingFiles files(std::move(rules), crashAt);
  faulting = &files;
  platform::SetFiles(faulting);
}

void EnterMarkerWrite() {
  if (faulting != nullptr) faulting->Arm();
}

void LeaveMarkerWrite() {
  if (faulting != nullptr) faulting->Disarm();
}

}  // namespace kaliven
