#pragma once
// Files that hold what a player cannot get back (the settings, the save): written so that a crash or a
// power cut at any moment leaves either the old or the new content, never a torn file, and never
// replaced when they cannot be read but moved aside under a name that says so.
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::durable {

// Follows symbolic links from path to the file they finally name, which may not exist yet (a link made
// before the first write). False (and why) when a link cannot be followed or the chain is too long.
bool ResolveLinks(const std::string& path, std::string& target, std::string& error);

// A temporary file in the target's folder (created if needed), written, flushed and given the old
// file's permissions, then renamed over the target and the folder flushed. Refuses to replace anything
// that is not a regular file. False (and why, for a log line) on any failure; the target is untouched.
bool WriteAtomically(const std::string& path, std::string_view content, std::string& error);

// Moves file to "<file>.<label>-<date>-<time>" (with "-2", "-3", ... when taken), never replacing
// anything already there; the folder is flushed. aside is the new name.
bool MoveAside(const std::string& file, const std::string& label, std::string& aside, std::string& error);

// The whole file, opened without blocking (a FIFO does not stall the caller), refused past maxBytes.
// what names the expected kind in the message ("a settings file"); notRegular says the path turned out
// to be a folder, FIFO, device or socket.
bool ReadRegularFile(const std::string& file, size_t maxBytes, const std::string& what, std::string& text,
                     std::string& error, bool& notRegular);

// Flushes the folder that holds file, so a rename in it survives a power cut.
void SyncFolder(const std::string& file);

std::string KindName(unsigned mode);  // "a folder", "a FIFO", "a socket", "a device", "not a regular file"
std::string ErrnoText(int error = errno);
std::string SizeText(size_t bytes);   // "4 MiB", "64 KiB", "1000 bytes"

}  // namespace engine::durable
