/*
 * Queues lines in memory and writes them to a file as one batch. Append only touches the queue;
 * Tick decides when a flush is due, and FlushImpl does the file work and clears the queue only
 * after the whole batch is written. Two flags carry state between calls so that a run of failures
 * or of dropped lines is logged once. The clock and timestamp helpers for the analytics services
 * are at the end.
 */
#include "platform/analytics/event_log.h"

#include "platform/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace engine {

EventLog::EventLog(std::string serviceName, EventLogOptions options)
    : service_(std::move(serviceName)), options_(options) {}

// Lines already waiting go to the new file. Clearing the flag lets the first failure on the new
// path be logged again.
void EventLog::SetPath(std::string path) {
    path_ = std::move(path);
    failing_ = false;
}

void EventLog::Append(std::string line) {
    pending_.push_back(std::move(line));
    // With the default limit, the 10001st waiting line pushes out the first. The warning comes
    // once until a flush succeeds.
    if (pending_.size() > options_.maxBufferedEvents) {
        pending_.pop_front();
        if (!dropping_) {
            dropping_ = true;
            log::Warning(service_ + ": more than " + std::to_string(options_.maxBufferedEvents) +
                         " events waiting; dropping the oldest");
        }
    }
}

bool EventLog::Flush() { return FlushImpl(false); }
bool EventLog::FlushQuietly() { return FlushImpl(true); }

void EventLog::Tick(double nowSeconds) {
    if (pending_.empty()) {
        // Moving the start along while idle gives a new line a full interval: queued just after a
        // tick at 100 s, it is flushed at 130 s by default.
        lastAttempt_ = nowSeconds;
        return;
    }
    if (nowSeconds - lastAttempt_ >= options_.flushIntervalSeconds) {
        // Set before the flush, so a failed attempt also waits a whole interval instead of
        // retrying every frame.
        lastAttempt_ = nowSeconds;
        Flush();
    }
}

bool EventLog::FlushImpl(bool quiet) {
    if (pending_.empty()) return true;
    std::string batch;
    for (const std::string& line : pending_) {
        batch += line;
        batch += '\n';
    }

    std::string why;
    if (path_.empty()) {
        why = "no output file is set";
    } else {
        int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        struct stat st {};
        // Only a regular file has a size that can be checked for rotation or cut back after a
        // failed write.
        bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        off_t before = regular ? st.st_size : 0;
        // An empty file is not rotated, so a batch larger than the limit is still written. With
        // the default limit of 1048576, 1000000 bytes plus a 60000-byte batch rotates.
        if (regular && before > 0 && static_cast<std::size_t>(before) + batch.size() > options_.maxFileBytes) {
            // Rotate: the full file becomes "<file>.1" and this batch starts a new one.
            ::close(fd);
            ::rename(path_.c_str(), (path_ + ".1").c_str());
            fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            before = 0;
        }
        if (fd < 0) {
            why = std::strerror(errno);
        } else {
            std::size_t done = 0;
            while (done < batch.size()) {
                ssize_t n = ::write(fd, batch.data() + done, batch.size() - done);
                // A signal interrupted the call before any byte was written, so the same bytes are
                // tried again.
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    why = n < 0 ? std::strerror(errno) : "nothing written";
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            // Take a partial batch back off, so the retry neither repeats nor splits a line.
            if (!why.empty() && regular && done > 0 && ::ftruncate(fd, before) != 0) {
                why += "; a partial line may remain";
            }
            if (::close(fd) != 0 && why.empty()) why = std::strerror(errno);
        }
    }

    if (!why.empty()) {
        if (!failing_ && !quiet) {
            log::Warning(service_ + ": cannot write " + std::to_string(pending_.size()) + " events to " +
                         (path_.empty() ? std::string("(none)") : path_) + " (" + why +
                         "); keeping them for the next try");
        }
        failing_ = true;
        return false;
    }
    if (failing_ && !quiet) {
        log::Info(service_ + ": wrote " + std::to_string(pending_.size()) + " waiting events to " + path_);
    }
    failing_ = false;
    dropping_ = false;
    pending_.clear();
    return true;
}

double RealTimeSeconds() {
    // The zero point is fixed by the first call.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string UtcTimestamp() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    // Milliseconds are padded to three digits, so 7 ms gives ".007Z".
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return buf;
}

}  // namespace engine
