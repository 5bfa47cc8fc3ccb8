#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vpn::detail {

// libplist 2.2 parses and frees trees recursively and expands shared objects of a
// binary file once per reference, so deep nesting overflows the stack and a small
// file whose objects share children can expand without end. These scans run before
// libplist sees untrusted bytes and refuse anything beyond the limits.

/// True when a binary property list ("bplist00") is structurally sound: trailer,
/// offset table and every reachable object lie inside the input, references point
/// at existing objects, no object reaches itself, nesting stays within maxDepth and
/// the fully expanded tree costs at most budget (64 per object plus its payload bytes).
/// When dates is given, it receives the exact value (seconds since 2001) of every
/// reachable date object, each object once.
bool binaryPlistWithinBounds(std::span<const std::uint8_t> bytes, std::size_t maxDepth,
                             std::uint64_t budget, std::vector<double> *dates = nullptr);

/// True when no XML element nesting in the text can exceed maxDepth. The count is an
/// upper bound: it never assumes a tag closes where the XML parser might not.
bool xmlPlistWithinBounds(std::span<const std::uint8_t> bytes, std::size_t maxDepth);

/// True when the XML text's numbers are numbers: every <integer> holds a decimal
/// that fits 64 bits, every <real> a finite decimal, none is empty; and it holds at
/// most maxReferences character references ('&'), whose decoding costs libplist
/// 2.2 time that grows with the square of their number.
bool xmlPlistScalarsSound(std::span<const std::uint8_t> bytes, std::size_t maxReferences);

/// Expansion budget for an input of the given size: generous for real files, small
/// enough that a hostile one cannot exhaust memory.
std::uint64_t expansionBudget(std::size_t inputSize);

} // namespace vpn::detail
