#pragma once
// What a gallery is rebuilt from: the catalogues in its folder (several
// shards' catalogues make one gallery), or the --json records of a run
// searched without the gallery, each with what its page says of its run.

#include <filesystem>
#include <string>
#include <vector>

#include "gallery/catalogue_file.h"
#include "gallery/data_script.h"
#include "gallery/gallery_names.h"
#include "search/find_lines.h"
#include "search/picks.h"

namespace ifs {

struct GallerySourceInput {
  GallerySource source;
  // A live process writes its catalogue (holds its lock): its pictures,
  // data and state are left alone, its data script listed as it is.
  bool live = false;
  std::vector<Find> entries;  // in the order found
  // From its data script where there is one of ours, from the records'
  // summary, or else made up from its finds (no counts).
  GalleryRun run;
  bool from_records = false;  // its catalogue is yet to be written
  // Of records that stop without their summary (a part killed): the line
  // that names it, its whole records taken, and how to run it again.
  std::string stopped_short;
  // A data script of it that is there but cannot be read as one (cut off,
  // emptied): the line that names it; its run taken from its catalogue and
  // its rule's file.
  std::string damaged_script;
  CatalogueDamage damage;     // the lines of its catalogue left out, and the repeats
  std::string unreadable;     // why its catalogue could not be read at all ("" when it could)
  bool has_catalogue = true;  // false: only its data script is there
  // Nothing of its catalogue can be used (there is none, it cannot be read,
  // or not one line is a find), but it has a data script of ours: the page
  // lists that as it is, and it is not written again.
  bool script_only = false;
  // When its entries are a kept set (gallery/kept_set.h), only the kept
  // finds: for each, whether its PCX file is its own (and is made when
  // missing). Empty for a source whose every find has its pictures.
  std::vector<bool> owns_pcx;
  // ... and whether the PCX file of its name was written for it last (its
  // line is the last of its catalogue to name that file).
  std::vector<bool> pcx_written;

  // Whether its gallery is built from its catalogue (or records): it could
  // be read, and not all of its lines were left out.
  bool usable() const { return !live && has_catalogue && unreadable.empty() && !(entries.empty() && !damage.skipped.empty()); }
};

struct GalleryInputOptions {
  std::filesystem::path folder;
  std::vector<std::filesystem::path> records;  // --json records of runs made without --gallery
  Picks picks;                                 // the picks those runs were made with
  std::string program;                         // the program as it can be run, for the page's commands
};

// Every source of the gallery: the catalogues and the records' (which take
// the place of a catalogue of the same name), the one of a run not sharded
// first, then by the number of parts and the part. A catalogue is taken
// line by line: the lines that are not finds are left out (in its damage),
// and one that cannot be used at all leaves its data script, if there is
// one, as the source (script_only), as does a data script without a
// catalogue. False with the reason when the folder or a records file cannot
// be used, or there is nothing to build from.
bool ReadGalleryInput(const GalleryInputOptions& options, std::vector<GallerySourceInput>& sources, std::string& why);

}  // namespace ifs
