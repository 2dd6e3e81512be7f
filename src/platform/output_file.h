// The workers' own output files: ROM images and saves. Each is written under
// a temporary name in the folder of the file it is to replace and moved over
// that file only once it is whole and on the disk, so that a run that fails
// leaves an existing file of the chosen name as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct OutputFile;

// Opens a new, empty file beside the one that `path` names (through its
// symbolic links, so that a link keeps pointing at the file it names).
// nullptr when none can be made there, or when `path` names something other
// than a regular file, which a file of ours must never take the place of,
// or a file that this process may not write.
OutputFile* createOutput(const std::string& path);

// Appends; the bytes written, fewer when the system refused the rest.
int64_t writeOutput(OutputFile* file, const void* data, size_t length);

// Brings the file to the disk, closes it and moves it over the file it was
// made for: true once all three are done. Otherwise it is removed, and a
// file of the chosen name keeps its contents. Frees the handle.
bool keepOutput(OutputFile* file);

// Closes and removes the file; a file of the chosen name keeps its
// contents. Frees the handle.
void dropOutput(OutputFile* file);

// The system calls that decide whether an output file reached the disk
// under its name. The system's own, unless a test installs calls that fail
// as a disk that lost the file would.
struct OutputCalls {
    int (*sync)(int fd);
    int (*close)(int fd);
    // Both names in the folder held open as `directory`.
    int (*rename)(int directory, const char* from, const char* to);
};

const OutputCalls& systemOutputCalls();
// Installs `calls` (not owned) while no worker runs; nullptr puts the
// system's back.
void setOutputCalls(const OutputCalls* calls);

} // namespace platform
