/*
 * Queues scripted keys, hands them out one per poll and moves a virtual clock instead of waiting.
 */
#include "platform/core/scripted.h"

namespace vx {

void ScriptedBackend::type(std::string_view script) { typeKeys(ParseKeyScript(script)); }

void ScriptedBackend::typeKeys(const std::vector<Key>& keys) {
  for (const Key& k : keys) script_.push_back(k);
}

void ScriptedBackend::pollKeys(std::deque<Key>& into, int timeoutMs) {
  if (script_.empty() && timeoutMs < 0 && onIdle) onIdle();
  // Tested again because onIdle may have queued keys.
  if (script_.empty()) {
    if (timeoutMs < 0) throw ScriptExhausted();
    if (timeoutMs > 0) now_ += uint64_t(timeoutMs);
    return;
  }
  into.push_back(script_.front());
  script_.pop_front();
}

ScriptedBackend& UseScriptedConsole() {
  auto backend = std::make_unique<ScriptedBackend>();
  // Taken before the move, which leaves the local pointer empty.
  ScriptedBackend& ref = *backend;
  SetConsole(std::make_unique<Console>(std::move(backend)));
  return ref;
}

}  // namespace vx
