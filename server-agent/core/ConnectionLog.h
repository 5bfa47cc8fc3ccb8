#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisken {

/// One active connection as the server log tells it: user name, client address,
/// connection label (L2TP, PPTP) and the time its address was given out.
using ConnectionRecord = std::array<std::string, 4>;

/// Phrases that find the candidate lines of the server log quickly; which lines
/// count is decided by their structure (ServerLogLine.h).
namespace logmarker {
inline constexpr std::string_view kAddressGiven = "Address given to client = ";
inline constexpr std::string_view kAuthenticated = "authentication succeeded for";
inline constexpr std::string_view kEstablished = "connection established";
inline constexpr size_t kTimeLength = 19;
} // namespace logmarker

/// Reads the connection records of many addresses from the server log in one go.
///
/// The result for each address is the one the line-by-line reading gives: the
/// anchor is the latest line in which the daemon gives out an address beginning
/// with the one asked for (so 10.0.0.5 also finds 10.0.0.51), or the first line when
/// none does; the user name and the label come from the first PPP daemon lines at
/// or after the anchor that report an authentication and an established
/// connection. Lines count by their fixed structure only, so whatever an account's
/// or a client's name holds, it changes no other connection's record. What differs
/// from the line-by-line reading is the cost: the log is read backwards from its
/// end, only as far as the oldest anchor needs, all addresses are looked for in one
/// pass, and each forward search continues where an earlier one for a nearby anchor
/// stopped. A months-long log with the connections near its end costs little more
/// than its last megabytes.
///
/// After a rotation, an address the log never gave out is looked up in the log's
/// previous generation (PATH.1), where a client connected before it has its lines.
///
/// A log that cannot be read reads as empty: every record then holds the address
/// and three empty texts, and the agent carries on.
class ConnectionLog
{
public:
    explicit ConnectionLog(std::string path);

    std::vector<ConnectionRecord> records(const std::vector<std::string> &addresses) const;

    /// Why the log cannot be read, in words for its user ("Brisken cannot read the
    /// server log PATH: permission denied. Add your account to the group adm ...");
    /// "" when it can, and for a missing log unless `mustExist`. `groupName` names
    /// the file's group for the advice; without it the advice is general.
    std::string readProblem(bool mustExist,
                            const std::function<std::string(unsigned)> &groupName = {}) const;

    /// The same over a log already in memory (tests, the benchmark).
    static std::vector<ConnectionRecord> recordsInText(std::string_view log,
                                                       const std::vector<std::string> &addresses);

private:
    struct Reading
    {
        std::vector<ConnectionRecord> records;
        /// Whether the log gave out each address at all.
        std::vector<bool> anchored;
    };
    static Reading readWithRetries(const std::string &path,
                                   const std::vector<std::string> &addresses);
    /// Nothing when the log changed under the reading.
    static std::optional<Reading> readFile(const std::string &path,
                                           const std::vector<std::string> &addresses);

    std::string m_path;
};

} // namespace brisken
