// File system helpers: atomic rewrites (a power cut leaves the old file or
// the new one, never half of one) and name lookup that ignores case, for
// files and stored paths that come from the system's Windows past
// ("DRAVINE.INF", "Sound\Click.Wav").
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velkor::platform {

// Replaces `path` with `bytes`: writes a temporary file in the same folder,
// syncs it, renames it over the target and syncs the folder. On failure the
// temporary file is removed, the old file is left as it was and false is
// returned with the reason in *error (when error is not null).
// An existing file keeps its permission bits; a new file gets 0644.
// One exception to "old file untouched": when only the final sync of the
// folder fails, the target already holds the new bytes but the change is not
// known to be on disk; that is reported as a failure too.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);

// Same, but the file always ends up with exactly `mode` (for instance
// owner_read | owner_write for a file holding secrets), whether it is new or
// replaced. The temporary file is never readable by more than the owner while
// it is being written.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::filesystem::perms mode, std::string* error = nullptr);

// Same as writeFileAtomic, but the content is produced piece by piece:
// `produce` hands each piece to `write` (false once a write failed) and
// returns false to give up. A file of any size is written through a
// bounded buffer. The temporary file, the sync, the rename and the sync of
// the folder are those of writeFileAtomic.
using ByteSink = std::function<bool(std::string_view bytes)>;
bool writeFileAtomicStreamed(const std::filesystem::path& path,
                             const std::function<bool(const ByteSink& write)>& produce,
                             std::string* error = nullptr);

// True for the name of a temporary file of the atomic writes
// (".<target>.tmp.<pid>.<n>").
bool isAtomicWriteTemporary(std::string_view name);

// Removes from `folder` the temporary files that atomic writes left behind
// when their process was killed, for the targets `ours` accepts (it gets the
// target's name). Only regular files with exactly that name form go, and
// never those of the calling process.
// Returns how many were removed.
std::size_t removeAtomicWriteTemporaries(const std::filesystem::path& folder,
                                         const std::function<bool(std::string_view target)>& ours);

// The whole content of a file; nullopt when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

// A name that stays in its folder when it becomes a path: not empty, not
// "." or "..", without "/", "\" or NUL.
bool isPlainFileName(std::string_view name);

// `name` reduced to one plain component for a local or server path: "/",
// "\", control characters (below 0x20, 0x7F) and NUL become "_", blanks at
// both ends are dropped; empty when what is left is not a plain name
// (empty, "." or "..").
std::string safeBaseName(std::string_view name);

// The entry of `folder` (file or sub-folder) whose name equals `name`
// ignoring ASCII case. An exact match wins; among several case variants the
// one first in byte order is taken, so the answer does not depend on the
// directory order. nullopt when there is none, or when `name` is not a plain
// name: empty, ".", "..", absolute, or holding "/" or "\".
std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name);

// Resolves a relative path such as "Sound\Click.Wav" or "sound/click.wav"
// below `base`, one component at a time, ignoring case. nullopt when a
// component is missing, or when the path would leave `base`: absolute paths
// (also "C:\..."), empty components, "." and "..".
std::optional<std::filesystem::path> resolvePathIgnoringCase(const std::filesystem::path& base,
                                                             std::string_view relative);

// "Sound\Click.Wav" -> "Sound/Click.Wav".
std::string toNativeSeparators(std::string_view path);

namespace testing_hooks {

// Called by writeFileAtomic after the temporary file is written and synced
// and before it is renamed over the target. Only tests set it, to simulate a
// power cut at the worst moment. An empty function removes the hook.
void setBeforeRenameHook(std::function<void(const std::filesystem::path& tmp)> hook);

} // namespace testing_hooks

} // namespace velkor::platform
