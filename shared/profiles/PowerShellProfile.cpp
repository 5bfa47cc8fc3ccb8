#include "PowerShellProfile.h"

#include <string_view>
#include <vector>

namespace vpn {

namespace PowerShellProfile {

namespace {

/// Stores the account's name and password for the phone-book entry the connection
/// made, through the remote-access API: the password never appears on a command
/// line or on screen. The text is fixed and quoted verbatim.
constexpr const char *kCredentialStore = R"(Add-Type -TypeDefinition @'
using System;
using System.Runtime.InteropServices;

public static class VpnProfileCredentials
{
    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
    private struct RASCREDENTIALS
    {
        public int dwSize;
        public int dwMask;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 257)] public string szUserName;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 257)] public string szPassword;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 16)] public string szDomain;
    }

    [DllImport("rasapi32.dll", CharSet = CharSet.Unicode)]
    private static extern int RasSetCredentials(string phoneBook, string entryName,
                                                ref RASCREDENTIALS credentials, bool clear);

    public static int Store(string entryName, string userName, string password)
    {
        RASCREDENTIALS credentials = new RASCREDENTIALS();
        credentials.dwSize = Marshal.SizeOf(typeof(RASCREDENTIALS));
        credentials.dwMask = 0x1 | 0x2; // user name and password
        credentials.szUserName = userName;
        credentials.szPassword = password;
        credentials.szDomain = "";
        return RasSetCredentials(null, entryName, ref credentials, false);
    }
}
'@)";

/// The typographic single quotes PowerShell takes for "'" (U+2018 to U+201B).
bool isTypographicQuote(std::string_view text, size_t at)
{
    return at + 2 < text.size() && static_cast<unsigned char>(text[at]) == 0xE2 &&
           static_cast<unsigned char>(text[at + 1]) == 0x80 &&
           static_cast<unsigned char>(text[at + 2]) >= 0x98 &&
           static_cast<unsigned char>(text[at + 2]) <= 0x9B;
}

std::string windowsLineEnds(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

std::string quoted(const std::string &value)
{
    std::string out = "'";
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\'') {
            out += "''";
        } else if (isTypographicQuote(value, i)) {
            out.append(value, i, 3).append(value, i, 3);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out + "'";
}

std::optional<std::string> text(const ConnectionSettings &settings, std::string &)
{
    std::vector<std::string> lines{
        "# Creates this computer's VPN connection and stores the account's password for it.",
        "# The script holds the password and the shared secret: hand it over as you would a",
        "# password, and delete it once it ran.",
        "# Run it as the user who connects:",
        "#   powershell -ExecutionPolicy Bypass -File <this file>",
        "$ErrorActionPreference = 'Stop'",
        "",
        "$name = " + quoted(settings.connectionName()),
        "$server = " + quoted(settings.server),
        "$user = " + quoted(settings.user),
        "$password = " + quoted(settings.password),
    };
    if (settings.l2tp)
        lines.push_back("$sharedSecret = " + quoted(settings.sharedSecret));
    lines.insert(lines.end(), {
                                  "",
                                  "# A connection made before by this script is replaced.",
                                  "Get-VpnConnection -Name $name -ErrorAction SilentlyContinue | "
                                  "Remove-VpnConnection -Force",
                                  "$connection = @{",
                                  "    Name = $name",
                                  "    ServerAddress = $server",
                                  "    AuthenticationMethod = 'MSChapv2'",
                                  "    RememberCredential = $true",
                                  "    Force = $true",
                              });
    if (settings.l2tp) {
        lines.push_back("    TunnelType = 'L2tp'");
        lines.push_back("    L2tpPsk = $sharedSecret");
        lines.push_back("    EncryptionLevel = 'Required'");
    } else {
        lines.push_back("    TunnelType = 'Pptp'");
        lines.push_back(settings.mppe128 ? "    EncryptionLevel = 'Maximum'"
                                         : "    EncryptionLevel = 'Required'");
    }
    lines.push_back("}");
    if (!settings.searchDomains.empty())
        lines.push_back("$connection.DnsSuffix = " + quoted(settings.searchDomains.front()));
    lines.insert(lines.end(),
                 {
                     "Add-VpnConnection @connection",
                     "",
                     windowsLineEnds(kCredentialStore),
                     "$status = [VpnProfileCredentials]::Store($name, $user, $password)",
                     "if ($status -ne 0) {",
                     "    throw ('The account''s password could not be stored (error ' + $status "
                     "+ ').')",
                     "}",
                     "Write-Host ('The VPN connection ' + $name + ' is ready: choose it in the "
                     "network menu and connect.')",
                 });

    // A line break inside a value stays as it is: it is part of the quoted text.
    std::string script = "\xEF\xBB\xBF";
    for (const auto &line : lines)
        script += line + "\r\n";
    return script;
}

} // namespace PowerShellProfile

} // namespace vpn
