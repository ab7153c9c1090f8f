// A buffered JSON-lines file: what an analytics service would send, one event object per line.
//
// Lines wait in memory and are appended to the file by Flush (and by Tick once the flush
// interval of real time has passed). A flush that fails (missing folder, no permission, full
// disk) keeps every line for the next one and logs once per run of failures; a partly written
// batch is cut back off the file, so a line is never written twice or half. When flushes keep
// failing the oldest lines are dropped beyond `maxBufferedEvents`, so memory stays bounded.
// The file is created owner-only and rotates: a batch that would take it past `maxFileBytes`
// first renames it to "<file>.1" (replacing the one before), so the disk use stays bounded too.
// Main thread only. Depends on engine_base (logging) and POSIX file calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// A parameter value of an analytics event: a number, a text or a flag.
using AnalyticsValue = std::variant<bool, std::int64_t, double, std::string>;
// Event parameters by name; kept sorted so the written lines are stable.
using AnalyticsParams = std::map<std::string, AnalyticsValue, std::less<>>;

struct EventLogOptions {
    double flushIntervalSeconds = 30.0;      // real time between automatic flushes
    std::size_t maxBufferedEvents = 10000;   // beyond this the oldest waiting lines are dropped
    std::size_t maxFileBytes = 1024 * 1024;  // the file rotates before it grows past this
};

class EventLog {
public:
    // `serviceName` names the service in log lines ("Analytics client").
    explicit EventLog(std::string serviceName, EventLogOptions options = {});

    void SetPath(std::string path);
    const std::string& Path() const { return path_; }

    // Queues one line (a JSON object, no newline).
    void Append(std::string line);
    // Appends every waiting line to the file. True when nothing is left waiting.
    bool Flush();
    // The same without any log line (for destructors that may run after logging is gone).
    bool FlushQuietly();
    // Flushes when lines are waiting and the interval has passed since the last flush attempt.
    void Tick(double nowSeconds);
    // Restarts the interval at `nowSeconds` (the clock was replaced).
    void ResetTimer(double nowSeconds) { lastAttempt_ = nowSeconds; }

    std::size_t PendingCount() const { return pending_.size(); }
    const std::deque<std::string>& Pending() const { return pending_; }

private:
    bool FlushImpl(bool quiet);

    std::string service_;
    EventLogOptions options_;
    std::string path_;
    std::deque<std::string> pending_;
    double lastAttempt_ = 0.0;
    bool failing_ = false;  // the last flush failed: the next failure stays silent
    bool dropping_ = false;
};

// Seconds of real (monotonic) time since the process started; the default clock of the services.
double RealTimeSeconds();
// The current wall-clock time as ISO 8601 UTC with milliseconds, e.g. "2024-05-01T12:00:00.250Z".
std::string UtcTimestamp();

}  // namespace engine
