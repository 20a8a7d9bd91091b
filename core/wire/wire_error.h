// Decoding failure of the wire codec: a read past the end, a negative length, malformed UTF-8
// or an enumeration index outside its members. The text never quotes the bytes read.
#pragma once

#include <stdexcept>
#include <string>

namespace kiveta::core {

class WireError : public std::runtime_error
{
public:
    explicit WireError(const std::string &what)
        : std::runtime_error(what)
    {}
};

} // namespace kiveta::core
