// Reads CSV back with libcsv in its strict RFC 4180 mode (an independent parser, so the
// tests do not check zelkctl's writer against itself). Blanks are data, never trimmed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

using CsvRows = std::vector<std::vector<std::string>>;

// None when the text is not valid CSV.
std::optional<CsvRows> readCsvStrictly(std::string_view text);

}  // namespace zelk::test
