// The toolkit's FTP client behind the program update's port.
#include "core/support/FtpClient.h"

#include <cstdint>
#include <wx/protocol/ftp.h>
#include <wx/socket.h>

namespace talvex {

namespace {

class WxFtpDownload : public FtpDownload {
public:
    WxFtpDownload(wxFTP& ftp, wxInputStream* stream) : ftp_(ftp), stream_(stream) {}

    FtpRead Read(char* buffer, std::size_t size) override
    {
        FtpRead result;
        // A failed read leaves the stream's error set; a retry starts clean.
        stream_->Reset();
        stream_->Read(buffer, size);
        result.count = stream_->LastRead();
        const wxStreamError state = stream_->GetLastError();
        result.atEnd = state == wxSTREAM_EOF || stream_->Eof();
        result.failed = state == wxSTREAM_READ_ERROR;
        if (result.failed)
            result.error = static_cast<int>(ftp_.GetError());
        return result;
    }

private:
    wxFTP& ftp_;
    std::unique_ptr<wxInputStream> stream_;
};

// The listing and the size are asked here rather than through the client's own calls: its
// line reader can spin for ever on a data connection the server has closed, and its size query
// lists the file first through that reader.
class UpdateFtp : public wxFTP {
public:
    // A listing longer than this is no list of installers.
    static constexpr std::size_t kMaxListing = 1 << 20;

    bool ListNames(const wxString& pattern, std::vector<std::string>& names)
    {
        wxSocketBase* port = GetPort();
        if (!port)
            return false;
        if (!CheckCommand("NLST " + pattern, '1')) {
            delete port;
            return false;
        }
        std::unique_ptr<wxSocketBase> data(AcceptIfActive(port));
        if (!data)
            return false;
        std::string bytes;
        char buffer[4096];
        bool complete = false;
        while (bytes.size() <= kMaxListing && data->WaitForRead()) {
            data->Read(buffer, sizeof buffer);
            const std::size_t count = data->LastCount();
            if (count == 0) {
                complete = true; // closed: the listing is all there
                break;
            }
            bytes.append(buffer, count);
        }
        data.reset();
        if (!CheckResult('2') || !complete)
            return false;
        std::size_t begin = 0;
        while (begin < bytes.size()) {
            std::size_t end = bytes.find('\n', begin);
            if (end == std::string::npos)
                end = bytes.size();
            std::string name = bytes.substr(begin, end - begin);
            if (!name.empty() && name.back() == '\r')
                name.pop_back();
            if (!name.empty())
                names.push_back(std::move(name));
            begin = end + 1;
        }
        return true;
    }

    // "213 <bytes>" in binary mode; -1 when the server does not say.
    std::int64_t Size(const wxString& name)
    {
        if (!SetTransferMode(BINARY) || !CheckCommand("SIZE " + name, '2'))
            return -1;
        const std::string reply = GetLastResult().utf8_string();
        std::size_t at = reply.find(' ');
        if (at == std::string::npos || reply.compare(0, 3, "213") != 0)
            return -1;
        std::int64_t size = 0;
        bool digits = false;
        for (++at; at < reply.size() && reply[at] >= '0' && reply[at] <= '9'; ++at) {
            if (size > (INT64_MAX - 9) / 10)
                return -1;
            size = size * 10 + (reply[at] - '0');
            digits = true;
        }
        return digits ? size : -1;
    }
};

class WxFtpClient : public FtpClient {
public:
    explicit WxFtpClient(unsigned short port) : port_(port) { wxSocketBase::Initialize(); }

    bool Connect(const std::string& host, const std::string& user, const std::string& password) override
    {
        ftp_.SetUser(wxString::FromUTF8(user));
        ftp_.SetPassword(wxString::FromUTF8(password));
        return ftp_.Connect(wxString::FromUTF8(host), port_);
    }

    void Close() override { ftp_.Close(); }

    bool ListNames(const std::string& pattern, std::vector<std::string>& names) override
    {
        return ftp_.ListNames(wxString::FromUTF8(pattern), names);
    }

    std::int64_t FileSize(const std::string& name) override { return ftp_.Size(wxString::FromUTF8(name)); }

    std::unique_ptr<FtpDownload> OpenDownload(const std::string& name) override
    {
        wxInputStream* stream = ftp_.GetInputStream(wxString::FromUTF8(name));
        if (!stream)
            return nullptr;
        return std::make_unique<WxFtpDownload>(ftp_, stream);
    }

private:
    unsigned short port_;
    UpdateFtp ftp_;
};

} // namespace

std::unique_ptr<FtpClient> MakeWxFtpClient(unsigned short port)
{
    return std::make_unique<WxFtpClient>(port);
}

} // namespace talvex
