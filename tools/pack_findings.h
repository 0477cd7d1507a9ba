// check's findings as lines of text, at their line and column in the markup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pack_check.h"
#include "pack_io.h"

namespace tutor {

// The findings written for one file; a last line counts the rest.
constexpr size_t FINDINGS_SHOWN = 50;

// check on the contents of one file, named `name` in its findings: writes
// them to io.err as check finds them, one line each, and gives check's
// status (1 for an error, or with `strict` for any finding). `stored` says
// the data is in the stored form; *stored_form, when given, receives that
// form of it, and *counted, when given, check's totals.
int check_contents(const std::string& name, const std::string& data, bool stored, bool image,
                   bool strict, PackStreams& io, std::string* show = nullptr,
                   std::string* stored_form = nullptr, CheckTotals* counted = nullptr);

// Of the findings check wrote (`written`, with totals `counted`), the one
// that leads: the first error, else the first line, without the program's
// name; *more receives how many others there are.
std::string leading_finding(const std::string& written, const CheckTotals& counted, size_t* more);

// Reports each run of bytes above 127 in `markup` as an error of `name` in
// io.err, since they cannot be stored; gives how many there are.
size_t refuse_eight_bit(const std::string& name, std::string_view markup, PackStreams& io);

}  // namespace tutor
