// Files the user asked for (--report, --record): written completely or reported as not written.
// Every failure (cannot create, disk full, file size limit, an error on closing) becomes a message
// that names the file and says why in plain words.
#pragma once

#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or empties `path`; `what` names the file in messages ("the report file").
    bool Open(const std::string& path, const std::string& what);
    // Appends all of `text`; after the first failure nothing more is written and false is returned.
    // A piece that could be written only in part is taken off again, so the file holds whole
    // pieces (report lines).
    bool Write(const std::string& text);
    // Closes the file; false when it or anything before failed.
    bool Close();

    bool ok() const { return error_.empty(); }
    bool isOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    void Fail(int errnum);
    int fd_ = -1;
    std::string path_, what_, error_;
};

// Writes `text` as the whole content of `path`; false with a message in `error`.
bool WriteWholeFile(const std::string& path, const std::string& what, const std::string& text, std::string& error);
