/*
 * Sends one plain-text mail through libcurl's SMTP support. send first checks the settings and
 * refuses a login without encryption. It then builds the text with composeMessage and streams it
 * to libcurl from an Upload through readUpload. On failure, libcurl's code and error buffer go to
 * describe, which turns them into one sentence. Tls mode uses smtps from the first byte; StartTls
 * requires the upgrade for the whole session.
 */
#include "MailSender.h"

#include "CurlGlobal.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace vpn {

namespace {

bool holdsControlCharacters(const std::string &text)
{
    // Any byte below 0x20 or DEL counts, tab included, so a subject holding a tab is rejected as
    // well.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool isAscii(const std::string &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// RFC 2047 encoded word for a header that is not plain ASCII.
std::string headerText(const std::string &text)
{
    // Letters, digits, '.', '-' and '@' are kept. Every other byte becomes '=' plus its high and
    // low hex digit: the UTF-8 bytes 0xC3 0xA9 of "é" become "=C3=A9", and a space becomes "=20".
    // The whole subject goes into a single encoded word.
    if (isAscii(text))
        return text;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded = "=?UTF-8?Q?";
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '@') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '=';
            encoded += kDigits[c >> 4];
            encoded += kDigits[c & 15];
        }
    }
    return encoded + "?=";
}

// CR LF becomes one CRLF, and a lone CR or a lone LF each become CRLF: "a\rb\nc\r\n" turns into
// "a\r\nb\r\nc\r\n".
std::string withCrLf(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string rfc2822Date()
{
    // UTC keeps the zone at +0000. Day and month names come from fixed English tables rather than
    // the locale; tm_wday 0 is Sunday and tm_mon 0 is January.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    static constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

// Owns the composed text while libcurl reads it; offset counts the bytes already handed over.
// CURLOPT_READDATA points at it, so it must outlive curl_easy_perform.
struct Upload
{
    std::string data;
    size_t offset = 0;
};

// Copies at most size*count bytes from offset; once offset reaches the end it returns 0, which
// libcurl takes as the end of the upload.
size_t readUpload(char *buffer, size_t size, size_t count, void *source)
{
    auto *upload = static_cast<Upload *>(source);
    const size_t n = std::min(size * count, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, n);
    upload->offset += n;
    return n;
}

// With these deleters in unique_ptr, the handle and the recipient list are freed on every return
// path of send.
struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// The failure in words a person can act on. The TLS library's own text
// ("error:0A00010B:SSL routines::wrong version number") is never shown.
std::string describe(CURLcode code, const char *detail, const SmtpServer &server)
{
    // detail is libcurl's error buffer and may be empty.
    const std::string where = server.host + ":" + std::to_string(server.port);
    const std::string_view text = detail;
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        return "the mail server does not offer STARTTLS, so nothing was sent: a password "
               "and a mail never cross the network unencrypted (choose tls if the server "
               "takes TLS on another port)";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return "the mail server's certificate cannot be trusted (it is not signed by a "
               "known authority, or it names another server)";
    case CURLE_LOGIN_DENIED:
        return "the mail server refused the login: check the user name and the password";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "cannot reach the mail server: its name " + server.host + " could not be looked up";
    case CURLE_COULDNT_CONNECT:
        return "cannot reach the mail server " + where +
               ": it refused the connection (is it "
               "running, and is the port right?)";
    case CURLE_OPERATION_TIMEDOUT:
        return "the mail server " + where + " did not answer within " +
               std::to_string(server.timeoutSeconds) + " seconds";
    case CURLE_SSL_CONNECT_ERROR:
        // Only Tls mode gets the hint to try STARTTLS; in other modes the same texts fall to the
        // general message below.
        if (server.security == SmtpSecurity::Tls &&
            (text.find("wrong version number") != std::string_view::npos ||
             text.find("packet length too long") != std::string_view::npos))
            return "the mail server does not speak TLS on this port; try STARTTLS";
        return "the secure connection to the mail server " + where + " could not be set up";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return "the mail server " + where + " broke off the connection";
    case CURLE_WEIRD_SERVER_REPLY:
        return "the mail server " + where + " does not answer as a mail server does";
    default:
        // The mail server's own reply ("550 ...") is worth reading; the library's
        // numbered errors are not.
        if (text.find("error:") != std::string_view::npos || text.empty())
            return std::string("the mail could not be sent (") + curl_easy_strerror(code) + ")";
        return std::string("the mail could not be sent: ") + detail;
    }
}

} // namespace

std::string SmtpMailSender::composeMessage(const MailMessage &message)
{
    // An empty result means refusal: control characters here could add header lines, and send
    // reports this case.
    if (holdsControlCharacters(message.subject) || holdsControlCharacters(message.sender) ||
        holdsControlCharacters(message.recipient))
        return {};
    std::random_device random;
    // The current second plus a random_device number keeps IDs of mails sent in the same second
    // apart.
    const std::string messageId =
        std::to_string(std::time(nullptr)) + "." + std::to_string(random()) + "@brisken.invalid";
    std::string text;
    text += "Date: " + rfc2822Date() + "\r\n";
    text += "From: " + message.sender + "\r\n";
    text += "To: " + message.recipient + "\r\n";
    text += "Subject: " + headerText(message.subject) + "\r\n";
    text += "Message-ID: <" + messageId + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    text += "\r\n";
    // The body is sent as given in UTF-8 with 8bit transfer, only its line ends made CRLF; the
    // last CRLF ends it on a line break.
    text += withCrLf(message.content);
    text += "\r\n";
    return text;
}

// Checks run in order: host, recipient, login without encryption, then composing. Each failure
// sets error and returns with sent false before anything connects.
MailResult SmtpMailSender::send(const MailMessage &message, const SmtpServer &server)
{
    MailResult result;
    if (server.host.empty()) {
        result.error = "no outgoing mail server is set";
        return result;
    }
    if (message.recipient.empty()) {
        result.error = "no recipient address is set";
        return result;
    }
    if (server.security == SmtpSecurity::None && !server.user.empty()) {
        result.error = "a password is never sent unencrypted: choose starttls or tls for "
                       "a mail server that asks for a login";
        return result;
    }
    Upload upload{composeMessage(message)};
    if (upload.data.empty()) {
        result.error = "a mail address or the subject holds a line break";
        return result;
    }

    ensureCurlInitialised();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = "cannot start the mail transfer";
        return result;
    }
    const bool tls = server.security == SmtpSecurity::Tls;
    const std::string url =
        std::string(tls ? "smtps://" : "smtp://") + server.host + ":" + std::to_string(server.port);
    std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, ("<" + message.recipient + ">").c_str()));
    const std::string from = "<" + message.sender + ">";
    // Zero-filled so describe sees "" when libcurl writes no detail.
    char errorText[CURL_ERROR_SIZE] = {};

    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // libcurl refuses any scheme other than these two for this handle.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Stops libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The limit covers the whole transfer in seconds; describe quotes the same number when it runs
    // out.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, server.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // Gives libcurl the exact size of the upload in advance.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    // Without TLS from the first byte, the whole session must be upgraded before
    // the login and the mail: a server that offers no STARTTLS gets neither.
    if (server.security == SmtpSecurity::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // Without a CA file, libcurl's default set of authorities decides trust.
    if (!server.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, server.caFile.c_str());
    // Credentials go out only when a user is set; the password may be empty.
    if (!server.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, server.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
    }

    // Blocks until the mail is accepted, refused or timed out.
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        result.error = describe(code, errorText, server);
        return result;
    }
    result.sent = true;
    return result;
}

} // namespace vpn
