#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisken {

/// One active connection as the server log tells it: user name, client address,
/// connection label (L2TP, PPTP) and the time its address was given out.
using ConnectionRecord = std::array<std::string, 4>;

/// The texts of the server log that the connection details are read from.
namespace logmarker {
inline constexpr std::string_view kAddressGiven = "Address given to client = ";
inline constexpr std::string_view kAuthenticated = "authentication succeeded for";
inline constexpr std::string_view kUserFollows = "authentication succeeded for ";
inline constexpr std::string_view kEstablished = "connection established";
inline constexpr std::string_view kLabelStart = ": ";
inline constexpr std::string_view kLabelEnd = " connection established";
inline constexpr size_t kTimeLength = 19;
} // namespace logmarker

/// Reads the connection records of many addresses from the server log in one go.
///
/// The result for each address is the one the line-by-line reading gives: the
/// anchor is the latest line holding "Address given to client = " and the address
/// (a plain substring, so 10.0.0.5 also finds 10.0.0.51), or the first line when
/// none does; the user name and the label come from the first lines at or after
/// the anchor that hold their phrases. What differs is the cost: the log is read
/// backwards from its end, only as far as the oldest anchor needs, all addresses
/// are looked for in one pass, and each forward search continues where an earlier
/// one for a nearby anchor stopped. A months-long log with the connections near its
/// end costs little more than its last megabytes.
///
/// A log that cannot be read reads as empty: every record then holds the address
/// and three empty texts, and the agent carries on.
class ConnectionLog
{
public:
    explicit ConnectionLog(std::string path);

    std::vector<ConnectionRecord> records(const std::vector<std::string> &addresses) const;

    /// The same over a log already in memory (tests, the benchmark).
    static std::vector<ConnectionRecord> recordsInText(std::string_view log,
                                                       const std::vector<std::string> &addresses);

private:
    /// Nothing when the log changed under the reading.
    std::optional<std::vector<ConnectionRecord>>
    recordsFromFile(const std::vector<std::string> &addresses) const;

    std::string m_path;
};

} // namespace brisken
