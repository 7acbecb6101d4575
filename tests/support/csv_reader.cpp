/*
 * Hands the whole text to libcsv in one call and gathers what its callbacks report in a Collector.
 * Each field joins the current row, and each row end moves that row into the result.
 */
#include "support/csv_reader.h"

#include <csv.h>

namespace zelk::test {
namespace {

struct Collector {
    CsvRows rows;
    std::vector<std::string> row;
};

void onField(void* data, std::size_t size, void* context) {
    auto& collector = *static_cast<Collector*>(context);
    collector.row.emplace_back(static_cast<const char*>(data), size);
}

void onRowEnd(int, void* context) {
    auto& collector = *static_cast<Collector*>(context);
    collector.rows.push_back(std::move(collector.row));
    collector.row.clear();
}

// By default libcsv strips spaces and tabs around unquoted fields.
int noBlanks(unsigned char) {
    return 0;
}

}  // namespace

std::optional<CsvRows> readCsvStrictly(std::string_view text) {
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return std::nullopt;
    csv_set_space_func(&parser, noBlanks);
    Collector collector;
    // csv_parse returns less than the text's size when it stops at an error. csv_fini then
    // delivers a last row without a newline, and fails on a quote left open.
    const bool parsed = csv_parse(&parser, text.data(), text.size(), onField, onRowEnd,
                                  &collector) == text.size() &&
                        csv_fini(&parser, onField, onRowEnd, &collector) == 0;
    csv_free(&parser);
    if (!parsed) return std::nullopt;
    return collector.rows;
}

}  // namespace zelk::test
