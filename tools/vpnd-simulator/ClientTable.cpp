/*
 * Keeps the connected clients as text, one line of six tab-separated fields per client, and reads
 * that text back. serialize escapes the four string fields and writes the unit and start time in
 * decimal; parse reverses both and refuses the whole text at its first bad line. load and save
 * move the text to and from a file. freeAddress and freeUnit pick the lowest pool address and
 * interface number that no client holds.
 */
#include "ClientTable.h"

#include "AtomicFile.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace vpn::simulator {

namespace {

// '%', tab, LF and CR each become '%' plus two upper-case hex digits: a tab (0x09) becomes %09 and
// '%' itself becomes %25, so every '%' in the output starts an escape.
std::string escape(std::string_view field)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : field) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0xf];
        } else {
            result += c;
        }
    }
    return result;
}

// Any '%' must be followed by two hex digits, which give one byte, so sequences that escape never
// writes, such as %2a, decode too.
std::optional<std::string> unescape(std::string_view field)
{
    std::string result;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            result += field[i];
            continue;
        }
        unsigned value = 0;
        // A trailing '%' or '%4' fails the whole field.
        if (i + 2 >= field.size())
            return std::nullopt;
        const auto [end, error] =
            std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
        if (error != std::errc() || end != field.data() + i + 3)
            return std::nullopt;
        result += static_cast<char>(value);
        i += 2;
    }
    return result;
}

// The whole text must be a number of the type; trailing characters, an empty text or an
// out-of-range value give nullopt.
template <typename Number> std::optional<Number> toNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string ClientTable::serialize() const
{
    std::string text;
    for (const auto &client : clients) {
        text += escape(client.address) + '\t' + escape(client.user) + '\t' + escape(client.label) +
                '\t' + escape(client.serviceId) + '\t' + std::to_string(client.unit) + '\t' +
                std::to_string(static_cast<long long>(client.since)) + '\n';
    }
    return text;
}

Checked<ClientTable> ClientTable::parse(std::string_view text)
{
    using Result = Checked<ClientTable>;
    ClientTable table;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        // A last line without its line feed means the text was cut short, so none of the text is
        // kept.
        if (end == std::string_view::npos)
            return Result::failure("the client table ends in the middle of a line");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);

        std::vector<std::string_view> fields;
        for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
            fields.push_back(line.substr(0, tab));
            line.remove_prefix(tab + 1);
        }
        // Text after the last tab is the final field: five tabs give six fields, while an empty
        // line gives one field and counts as garbled.
        fields.push_back(line);

        const auto bad = [&] {
            return Result::failure("line " + std::to_string(lineNumber) +
                                   " of the client table is garbled");
        };
        if (fields.size() != 6)
            return bad();
        auto address = unescape(fields[0]);
        auto user = unescape(fields[1]);
        auto label = unescape(fields[2]);
        auto serviceId = unescape(fields[3]);
        auto unit = toNumber<int>(fields[4]);
        auto since = toNumber<long long>(fields[5]);
        if (!address || !user || !label || !serviceId || !unit || !since)
            return bad();
        table.clients.push_back({std::move(*address), std::move(*user), std::move(*label),
                                 std::move(*serviceId), *unit, static_cast<std::time_t>(*since)});
    }
    return table;
}

Checked<ClientTable> ClientTable::load(const std::filesystem::path &path)
{
    std::error_code error;
    // Only a file known not to exist gives an empty table; if the check itself fails, the read
    // below decides.
    if (!std::filesystem::exists(path, error) && !error)
        return ClientTable{};
    const auto text = vpn::readRegularFile(path);
    if (!text)
        return Checked<ClientTable>::failure("cannot read the client table " + path.string());
    return parse(*text);
}

bool ClientTable::save(const std::filesystem::path &path) const
{
    // Readable by all: netstat-simulator runs as any user, and the table holds no secret.
    return vpn::writeFileAtomically(path, serialize(), 0644);
}

std::optional<Ipv4Address> ClientTable::freeAddress(const ServiceConfig &service) const
{
    // Held addresses are compared as text, so each candidate goes through toString before the
    // lookup.
    std::set<std::string, std::less<>> taken;
    for (const auto &client : clients)
        taken.insert(client.address);
    for (const auto &[first, last] : service.ranges) {
        for (std::uint64_t value = first.value; value <= last.value; ++value) {
            const Ipv4Address candidate{static_cast<std::uint32_t>(value)};
            if (!taken.contains(candidate.toString()))
                return candidate;
        }
    }
    return std::nullopt;
}

// With units 0 and 2 taken, 0 is held, 1 is free, and 1 is returned.
int ClientTable::freeUnit() const
{
    int unit = 0;
    while (std::ranges::any_of(clients, [&](const ConnectedClient &c) { return c.unit == unit; }))
        ++unit;
    return unit;
}

std::size_t ClientTable::countFor(std::string_view serviceId) const
{
    return static_cast<std::size_t>(std::ranges::count_if(
        clients, [&](const ConnectedClient &c) { return c.serviceId == serviceId; }));
}

} // namespace vpn::simulator
