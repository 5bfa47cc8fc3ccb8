// Writes the sample client configuration of the tests, encrypted with an ID read from
// standard input, to a file: the input of the window's accessibility round.
#include "ClientSandbox.h"

#include "AtomicFile.h"

#include <iostream>

int main(int argc, char **argv)
{
    std::string id;
    if (argc != 2 || !std::getline(std::cin, id)) {
        std::cerr << "usage: printf 'ID\\n' | make_client_configuration FILE\n";
        return 2;
    }
    return vpn::writeFileAtomically(argv[1], encoded(sampleConfiguration(), id)) ? 0 : 1;
}
