/*
 * Builds a Windows PowerShell script that sets up the VPN connection. It writes a header and, for
 * IKEv2 and L2TP, an administrator check. Then it declares the values as single-quoted variables
 * and adds the kind's setup steps: the CA into the root store for IKEv2, and the NAT registry
 * value for L2TP. Finally it calls Add-VpnConnection and runs an embedded C# helper that stores
 * the credentials. Every value from settings enters the script only through quoted, and the
 * secrets are read from those variables later. XAuth is refused first, and any kind that is
 * neither IKEv2 nor L2TP takes the PPTP branches.
 */
#include "PowerShellProfile.h"

#include "CaCertificate.h"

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
    // Tests the bounds first, so text[at + 2] is read only when it exists. A quote cut short at
    // the end of the text does not match and is copied byte by byte.
    return at + 2 < text.size() && static_cast<unsigned char>(text[at]) == 0xE2 &&
           static_cast<unsigned char>(text[at + 1]) == 0x80 &&
           static_cast<unsigned char>(text[at + 2]) >= 0x98 &&
           static_cast<unsigned char>(text[at + 2]) <= 0x9B;
}

// Puts a '\r' before every '\n'. It is used for the embedded C# block, whose raw literal has bare
// '\n' line breaks, so that its lines match the "\r\n" the script uses.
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
    // A straight quote becomes two straight quotes, so it's becomes 'it''s'. A typographic quote
    // is handled at its first byte, and i then skips its two trailing bytes.
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\'') {
            out += "''";
        } else if (isTypographicQuote(value, i)) {
            // Each append copies the quote's three bytes, and doing it twice doubles the quote as
            // PowerShell requires.
            out.append(value, i, 3).append(value, i, 3);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out + "'";
}

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem)
{
    const bool ikev2 = settings.kind == ConnectionKind::Ikev2;
    const bool l2tp = settings.kind == ConnectionKind::L2tp;
    // XAuth is refused before any text is built, so problem is the only output for it.
    if (settings.kind == ConnectionKind::Xauth) {
        problem = "Windows has no client for IPsec/XAuth: choose IKEv2 or L2TP if the server "
                  "runs them.";
        return std::nullopt;
    }
    std::optional<std::string> ca;
    // ca is set only for IKEv2, which needs the DER later for $caCertificate. A CA that does not
    // decode refuses the script, and the other kinds never read caCertificate.
    if (ikev2 && !(ca = CaCertificate::der(settings.caCertificate))) {
        problem = CaCertificate::kUnreadable;
        return std::nullopt;
    }
    // The first comment lines are always written; only the second differs, and for L2TP it also
    // names the shared secret.
    std::vector<std::string> lines{
        "# Creates this computer's VPN connection and stores the account's password for it.",
        l2tp ? "# The script holds the password and the shared secret: hand it over as you would a"
             : "# The script holds the password: hand it over as you would a",
        "# password, and delete it once it ran.",
    };
    // IKEv2 and L2TP change settings of the whole computer (the root store and the registry), so
    // their scripts throw at once unless run as administrator. Inside those single-quoted throw
    // texts, an apostrophe is written as ''. With $ErrorActionPreference = 'Stop', a failing
    // cmdlet ends the script.
    if (ikev2 || l2tp) {
        lines.insert(lines.end(),
                     {
                         "# Run it as the user who connects, in a PowerShell started as "
                         "administrator:",
                         "#   powershell -ExecutionPolicy Bypass -File <this file>",
                         "$ErrorActionPreference = 'Stop'",
                         "$principal = [Security.Principal.WindowsPrincipal]"
                         "[Security.Principal.WindowsIdentity]::GetCurrent()",
                         "if (-not $principal.IsInRole([Security.Principal.WindowsBuiltInRole]::"
                         "Administrator)) {",
                         ikev2 ? "    throw 'Start PowerShell as administrator and run this "
                                 "script again: the server''s certificate authority goes into "
                                 "the computer''s root store.'"
                               : "    throw 'Start PowerShell as administrator and run this "
                                 "script again: Windows needs a setting of the computer to reach "
                                 "an L2TP server behind NAT.'",
                         "}",
                     });
    } else {
        // PPTP touches nothing computer-wide, so its script only sets the error preference and has
        // no administrator check.
        lines.insert(lines.end(), {
                                      "# Run it as the user who connects:",
                                      "#   powershell -ExecutionPolicy Bypass -File <this file>",
                                      "$ErrorActionPreference = 'Stop'",
                                  });
    }
    // Windows checks the server's certificate against the name it dials: the name
    // the certificate carries.
    lines.insert(lines.end(),
                 {
                     "",
                     "$name = " + quoted(settings.connectionName()),
                     "$server = " + quoted(ikev2 ? settings.serverName : settings.server),
                     "$user = " + quoted(settings.user),
                     "$password = " + quoted(settings.password),
                 });
    // $sharedSecret is declared only for L2TP, where L2tpPsk reads it in the connection table
    // below.
    if (l2tp)
        lines.push_back("$sharedSecret = " + quoted(settings.sharedSecret));
    // The certificate travels as base64 of its DER inside a quoted string and is decoded by
    // FromBase64String before it is added to the LocalMachine Root store.
    if (ikev2) {
        lines.insert(lines.end(),
                     {
                         "$caCertificate = " + quoted(CaCertificate::base64(*ca)),
                         "",
                         "# The certificate authority that vouches for the server, in the "
                         "computer's root store (Cert:\\LocalMachine\\Root).",
                         "$store = New-Object System.Security.Cryptography.X509Certificates."
                         "X509Store('Root', 'LocalMachine')",
                         "$store.Open('ReadWrite')",
                         "$store.Add([System.Security.Cryptography.X509Certificates."
                         "X509Certificate2]::new([Convert]::FromBase64String($caCertificate)))",
                         "$store.Close()",
                     });
    }
    // The script writes the PolicyAgent value only when it is not already 2, and it asks for a
    // restart only in that case. A missing value reads as empty, which is not 2, so the value is
    // created.
    if (l2tp) {
        lines.insert(lines.end(),
                     {
                         "",
                         "# Windows reaches an L2TP server behind NAT (where the server's router "
                         "forwards the ports) only with",
                         "# this value, and only after a restart.",
                         "$policyAgent = 'HKLM:\\SYSTEM\\CurrentControlSet\\Services\\PolicyAgent'",
                         "$rule = 'AssumeUDPEncapsulationContextOnSendRule'",
                         "$current = (Get-ItemProperty -Path $policyAgent -Name $rule "
                         "-ErrorAction SilentlyContinue).$rule",
                         "if ($current -ne 2) {",
                         "    New-ItemProperty -Path $policyAgent -Name $rule -PropertyType DWord "
                         "-Value 2 -Force | Out-Null",
                         "    Write-Host 'Restart this computer before you connect: Windows reads "
                         "the setting for servers behind NAT at its start.'",
                         "}",
                     });
    }
    // An earlier connection of the same name is removed first, with lookup errors ignored, so
    // running the script again replaces it. The table is splatted into Add-VpnConnection, and its
    // closing brace comes after the kind's keys.
    lines.insert(lines.end(), {
                                  "",
                                  "# A connection made before by this script is replaced.",
                                  "Get-VpnConnection -Name $name -ErrorAction SilentlyContinue | "
                                  "Remove-VpnConnection -Force",
                                  "$connection = @{",
                                  "    Name = $name",
                                  "    ServerAddress = $server",
                                  "    RememberCredential = $true",
                                  "    Force = $true",
                              });
    if (ikev2) {
        // Add-VpnConnection's EAP method without a configuration is EAP-MSCHAPv2.
        lines.push_back("    TunnelType = 'Ikev2'");
        lines.push_back("    AuthenticationMethod = 'Eap'");
        lines.push_back("    EncryptionLevel = 'Required'");
    } else if (l2tp) {
        lines.push_back("    TunnelType = 'L2tp'");
        lines.push_back("    AuthenticationMethod = 'MSChapv2'");
        lines.push_back("    L2tpPsk = $sharedSecret");
        lines.push_back("    EncryptionLevel = 'Required'");
    } else {
        lines.push_back("    TunnelType = 'Pptp'");
        lines.push_back("    AuthenticationMethod = 'MSChapv2'");
        lines.push_back(settings.mppe128 ? "    EncryptionLevel = 'Maximum'"
                                         : "    EncryptionLevel = 'Required'");
    }
    lines.push_back("}");
    // Only the first search domain becomes DnsSuffix. With no search domains the key is left out,
    // and DNS servers are not written at all.
    if (!settings.searchDomains.empty())
        lines.push_back("$connection.DnsSuffix = " + quoted(settings.searchDomains.front()));
    // The C# helper runs after Add-VpnConnection, because Store names the phone-book entry $name.
    // A nonzero status from RasSetCredentials ends the script with that number in the message.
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
    // Each line, the last one included, gets "\r\n" after the byte-order mark.
    for (const auto &line : lines)
        script += line + "\r\n";
    return script;
}

} // namespace PowerShellProfile

} // namespace vpn
