// Writes the page's module of fields, fields.js, from the program's own
// declarations of a find's fields (search/find.h) and of a run's counts
// (search/search_stats.h); the build runs it, and the page's modules import
// it (gallery/page/columns.js) when the build bundles them.
//
//   page_fields OUT.js

#include <cstdio>
#include <fstream>
#include <string>

#include "gallery/gallery_names.h"
#include "search/find_lines.h"
#include "search/run_summary.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_fields OUT.js\n");
    return 2;
  }
  const std::string text =
      "// The fields of a find and the counts of a run, as the program declares them\n"
      "// (src/search/find.h, src/search/search_stats.h): written by the build.\n\n"
      "// In the order of the large view: key, label, kind (text, real, count, seed)\n"
      "// and what the page does with it: name (in a sentence), short (the toolbar's\n"
      "// label), card (its label on a card), filter (the fragment's key of its range),\n"
      "// sort, histogram.\n"
      "export const FIND_FIELDS = " +
      ifs::FindFieldsJson() +
      ";\n\n"
      "// In the summary's order: key, rejected (under \"rejected\"), and the funnel's\n"
      "// bar: funnel (total, rejected, accepted), label, title.\n"
      "export const SUMMARY_FIELDS = " +
      ifs::StatsFieldsJson() +
      ";\n\n"
      "// The folders in the gallery's folder that the page's commands write into\n"
      "// (src/gallery/gallery_names.h).\n"
      "export const POSTER_FOLDER = \"" +
      std::string(ifs::kPosterFolder) + "\";\nexport const FILM_FOLDER = \"" + std::string(ifs::kFilmFolder) + "\";\n";
  const std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "page_fields: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  return std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
