#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace quillon::descriptor
{

/**
    The few descriptor calls our file code makes, on POSIX and on Windows.
    Windows takes paths as UTF-16 (its narrow calls use the ANSI code page),
    opens in binary mode, and its descriptors are never inherited.
*/
#if JUCE_WINDOWS
using Status = struct _stat64;

/** For reading; on POSIX it does not block on a FIFO without a writer. */
inline int openForReading (const juce::File& f)
{
    return ::_wopen (f.getFullPathName().toWideCharPointer(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

inline int createTruncated (const juce::File& f)
{
    return ::_wopen (f.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
}

inline int status (const juce::File& f, Status& s) { return ::_wstat64 (f.getFullPathName().toWideCharPointer(), &s); }
inline int status (int fd, Status& s) { return ::_fstat64 (fd, &s); }

// Windows counts in unsigned int: long transfers go in pieces.
inline long long read (int fd, void* data, size_t size) { return ::_read (fd, data, (unsigned) std::min<size_t> (size, 1u << 30)); }
inline long long write (int fd, const void* data, size_t size) { return ::_write (fd, data, (unsigned) std::min<size_t> (size, 1u << 30)); }
inline bool seek (int fd, juce::int64 position) { return ::_lseeki64 (fd, position, SEEK_SET) >= 0; }
inline int close (int fd) { return ::_close (fd); }
#else
using Status = struct stat;

inline int openForReading (const juce::File& f)
{
    return ::open (f.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

inline int createTruncated (const juce::File& f)
{
    return ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

inline int status (const juce::File& f, Status& s) { return ::stat (f.getFullPathName().toRawUTF8(), &s); }
inline int status (int fd, Status& s) { return ::fstat (fd, &s); }

inline long long read (int fd, void* data, size_t size) { return ::read (fd, data, size); }
inline long long write (int fd, const void* data, size_t size) { return ::write (fd, data, size); }
inline bool seek (int fd, juce::int64 position) { return ::lseek (fd, (off_t) position, SEEK_SET) >= 0; }
inline int close (int fd) { return ::close (fd); }
#endif

inline bool isRegular (const Status& s) { return (s.st_mode & S_IFMT) == S_IFREG; }
inline bool isFolder (const Status& s) { return (s.st_mode & S_IFMT) == S_IFDIR; }

} // namespace quillon::descriptor
