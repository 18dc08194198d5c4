// The toolkit's FTP client behind the program update's port.
#include "core/support/FtpClient.h"

#include <cstdint>
#include <cstdio>
#include <wx/protocol/ftp.h>
#include <wx/socket.h>

namespace talvex {

namespace {

// The listing, the size and the download are asked here rather than through the client's own
// calls: its line reader can spin for ever on a data connection the server has closed, its
// size query lists the file first through that reader, and its data connections wait ten
// minutes for each answer.
class UpdateFtp : public wxFTP {
public:
    // A listing longer than this is no list of installers.
    static constexpr std::size_t kMaxListing = 1 << 20;

    explicit UpdateFtp(long answerSeconds) : answerSeconds_(answerSeconds) { SetTimeout(answerSeconds); }

    // The server let the last wait on the control connection or a data connection run out.
    bool Silent() const { return silent_; }
    void ClearSilent() { silent_ = false; }
    // Notes a failure as silence when a wait on the control connection ran out: the toolkit
    // then reports a network error on a socket that is still connected and has no error of its
    // own (a refusal is an answer, a closed connection is no longer connected).
    void Failed()
    {
        if (GetError() == wxPROTO_NETERR && IsConnected() && !Error())
            silent_ = true;
    }

    // A server that has fallen silent is not asked to say goodbye: that would be one more wait.
    bool Close() override
    {
        Failed();
        if (silent_)
            return wxSocketClient::Close();
        return wxFTP::Close();
    }

    // The data connection of a command that answers with '1', passive and with the answer
    // limit on its connect and its reads.
    std::unique_ptr<wxSocketBase> OpenData(const wxString& command)
    {
        std::unique_ptr<wxSocketBase> data = PassiveData();
        if (!data || !CheckCommand(command, '1')) {
            Failed();
            return nullptr;
        }
        return data;
    }

    // The closing answer of a transfer whose data connection has ended.
    bool EndTransfer() { return CheckResult('2'); }

    // Waits for the data connection; false, with the server marked silent, when nothing came
    // within the limit.
    bool WaitForData(wxSocketBase& data)
    {
        if (data.WaitForRead())
            return true;
        silent_ = true;
        return false;
    }

    bool ListNames(const wxString& pattern, std::vector<std::string>& names)
    {
        std::unique_ptr<wxSocketBase> data = OpenData("NLST " + pattern);
        if (!data)
            return false;
        std::string bytes;
        char buffer[4096];
        bool complete = false;
        while (bytes.size() <= kMaxListing && WaitForData(*data)) {
            data->Read(buffer, sizeof buffer);
            const std::size_t count = data->LastCount();
            if (count == 0) {
                complete = true; // closed: the listing is all there
                break;
            }
            bytes.append(buffer, count);
        }
        data.reset();
        if (silent_ || !CheckResult('2') || !complete) {
            Failed();
            return false;
        }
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
        if (!SetTransferMode(BINARY) || !CheckCommand("SIZE " + name, '2')) {
            Failed();
            return -1;
        }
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

    std::unique_ptr<wxSocketBase> OpenDownload(const wxString& name)
    {
        if (!SetTransferMode(BINARY)) {
            Failed();
            return nullptr;
        }
        return OpenData("RETR " + name);
    }

private:
    // The address of "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)", connected to.
    std::unique_ptr<wxSocketBase> PassiveData()
    {
        if (!CheckCommand("PASV", '2'))
            return nullptr;
        const std::string reply = GetLastResult().utf8_string();
        const std::size_t open = reply.find('(');
        int a[6] = {};
        char close = 0;
        if (open == std::string::npos ||
            std::sscanf(reply.c_str() + open + 1, "%d,%d,%d,%d,%d,%d%c", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5],
                        &close) != 7 ||
            close != ')')
            return nullptr;
        for (int value : a)
            if (value < 0 || value > 255)
                return nullptr;
        wxIPV4address address;
        address.Hostname(wxString::Format("%d.%d.%d.%d", a[0], a[1], a[2], a[3]));
        address.Service(static_cast<unsigned short>(a[4] << 8 | a[5]));
        auto data = std::make_unique<wxSocketClient>();
        data->SetTimeout(answerSeconds_);
        if (!data->Connect(address)) {
            if (data->LastError() == wxSOCKET_TIMEDOUT)
                silent_ = true;
            return nullptr;
        }
        data->Notify(false);
        return data;
    }

    long answerSeconds_;
    bool silent_ = false;
};

// The bytes of a RETR from its data connection; the transfer's closing answer is read when the
// stream has ended.
class WxFtpDownload : public FtpDownload {
public:
    WxFtpDownload(UpdateFtp& ftp, std::unique_ptr<wxSocketBase> data) : ftp_(ftp), data_(std::move(data)) {}
    ~WxFtpDownload() override
    {
        data_.reset();
        if (ended_)
            ftp_.EndTransfer();
    }

    FtpRead Read(char* buffer, std::size_t size) override
    {
        FtpRead result;
        if (ended_) {
            result.atEnd = true;
            return result;
        }
        if (!ftp_.WaitForData(*data_)) {
            result.failed = true;
            result.timedOut = true;
            result.error = wxPROTO_NETERR;
            return result;
        }
        data_->Read(buffer, static_cast<wxUint32>(size));
        result.count = data_->LastCount();
        // Ready without a byte: the server closed the connection, the file is all there.
        if (result.count == 0 && size > 0)
            ended_ = result.atEnd = true;
        return result;
    }

private:
    UpdateFtp& ftp_;
    std::unique_ptr<wxSocketBase> data_;
    bool ended_ = false;
};

class WxFtpClient : public FtpClient {
public:
    WxFtpClient(unsigned short port, std::chrono::seconds answerLimit)
        : port_(port), ftp_(static_cast<long>(answerLimit.count()))
    {
        wxSocketBase::Initialize();
    }

    bool Connect(const std::string& host, const std::string& user, const std::string& password) override
    {
        ftp_.ClearSilent();
        ftp_.SetUser(wxString::FromUTF8(user));
        ftp_.SetPassword(wxString::FromUTF8(password));
        if (ftp_.Connect(wxString::FromUTF8(host), port_))
            return true;
        ftp_.Failed();
        return false;
    }

    void Close() override { ftp_.Close(); }

    bool ListNames(const std::string& pattern, std::vector<std::string>& names) override
    {
        ftp_.ClearSilent();
        return ftp_.ListNames(wxString::FromUTF8(pattern), names);
    }

    std::int64_t FileSize(const std::string& name) override
    {
        ftp_.ClearSilent();
        return ftp_.Size(wxString::FromUTF8(name));
    }

    std::unique_ptr<FtpDownload> OpenDownload(const std::string& name) override
    {
        ftp_.ClearSilent();
        std::unique_ptr<wxSocketBase> data = ftp_.OpenDownload(wxString::FromUTF8(name));
        if (!data)
            return nullptr;
        return std::make_unique<WxFtpDownload>(ftp_, std::move(data));
    }

    bool TimedOut() const override { return ftp_.Silent(); }

private:
    unsigned short port_;
    UpdateFtp ftp_;
};

} // namespace

std::unique_ptr<FtpClient> MakeWxFtpClient(unsigned short port, std::chrono::seconds answerLimit)
{
    return std::make_unique<WxFtpClient>(port, answerLimit);
}

} // namespace talvex
