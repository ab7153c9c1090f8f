/*
 * Writes text through a plain file descriptor, so the reason for a failure can be read from errno
 * and put into the message. The methods share error_: Open clears it, the first failure fills it,
 * Write refuses to go on while it is set, and Close returns whether it stayed empty. Call Close to
 * learn the outcome, since the destructor closes without reporting.
 */
#include "app/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/log.h"

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Open(const std::string& path, const std::string& what) {
    Close();
    path_ = path;
    what_ = what;
    error_.clear();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = "cannot write " + what_ + " " + path_ + ": " + engine::PlainError(errno);
        return false;
    }
    return true;
}

// Keeps the first message, which holds the cause.
void OutputFile::Fail(int errnum) {
    if (error_.empty())
        error_ = "could not write " + what_ + " " + path_ + " completely: " + engine::PlainError(errnum);
}

bool OutputFile::Write(const std::string& text) {
    if (fd_ < 0 || !error_.empty()) return false;
    off_t before = ::lseek(fd_, 0, SEEK_CUR);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        // A signal interrupted the call before anything was written, so the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            // What was written of this piece comes off again: the file ends with whole pieces.
            if (done > 0 && before >= 0 && ::ftruncate(fd_, before) != 0) error_ += "; its last line is cut";
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::Close() {
    if (fd_ >= 0) {
        // Some file systems report a failed write only when the file is closed.
        if (::close(fd_) != 0) Fail(errno);
        fd_ = -1;
    }
    return error_.empty();
}

bool WriteWholeFile(const std::string& path, const std::string& what, const std::string& text, std::string& error) {
    OutputFile f;
    bool ok = f.Open(path, what) && f.Write(text);
    // Close comes first in the expression so that it runs even after a failed write.
    ok = f.Close() && ok;
    if (!ok) error = f.error();
    return ok;
}
