// The results archive: every test a station makes, kept as plain entries in a real database
// (an SQLite file by default, a line's shared PostgreSQL server when a URL names one), and the
// journal's questions over them. Nothing here knows the program's results; a caller turns its
// own result into an entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/archive/archive_channel_figures.h"

struct ArchiveEntry {
  int64_t Id = 0;    // given by the archive when stored; 0 before
  std::string Uid;   // made when the entry is made (NewArchiveUid()); unique across stations
  std::string Time;  // the run's end, local time with offset: "2026-12-16T11:53:49+03:00"
  std::string Serial, Operator, Station, Board, Verdict;
  std::vector<std::string> Reasons;
  std::string Judgement;                      // what the figures alone judge, whatever the verdict
  std::vector<int> FailedChannels;            // channels whose tolerances failed the judgement
  std::vector<std::string> FailedTolerances;  // those tolerances' captions, e.g. "Uразбр. макс."
  std::string RunKey;    // the run's own random key: the same for every entry of one run (a
                         // reprint carries its run's key), never shared by two runs
  int64_t RefersTo = 0;  // set by the archive: the Id of the first entry with this RunKey, 0 if none
  std::vector<std::string> Files;  // paths written with this entry
  std::string Document;            // the whole result as JSON text (stored as text, returned as stored)
  // The result's "identity" object as JSON text, kept beside the entry and listed with it, so a
  // long listing need not open the documents: "null" when the document holds none, empty when
  // not known (then only the document tells). Given back as the database writes JSON.
  std::string Identity;
  std::vector<ArchiveChannelFigure> ChannelFigures;  // kept as sums only; never read back into an entry
};

// Empty fields set no condition. SerialPart matches anywhere in the serial, literally and with
// case; Operator, Verdict and Station match whole; Since/Until "YYYY-MM-DD" inclusive, on the date
// of the entry's own Time.
struct ArchiveFilter {
  std::string SerialPart, Operator, Verdict, Since, Until, Station;
};

// The two verdicts the figures count, as the caller's results spell them; an entry of any other
// verdict (a simulated run's, say) is listed, with its judgement and failures, but never counted.
struct ArchiveCounted {
  std::string Good, NotGood;
};

// Over the filtered entries that count: never a reprint (RefersTo != 0), never a verdict other
// than counted.Good / counted.NotGood. Boards: distinct serials; Good: boards whose latest counted
// entry is counted.Good; NotGood: the rest; first-pass yield: boards whose earliest counted entry
// is counted.Good over Boards, in per cent (0 with no boards). The failures count every failed
// channel and tolerance of every counted counted.NotGood entry, most first.
struct ArchiveFigures {
  int Boards = 0, Good = 0, NotGood = 0;
  double FirstPassYieldPercent = 0;
  std::vector<std::pair<int, int>> ChannelFailures;  // (channel, count), most first
  std::vector<std::pair<std::string, int>> ToleranceFailures;
};

// The journal's figures of one day, station or operator (its Name), and of each of those under a
// filter, by name.
struct ArchiveGroupFigures {
  std::string Name;
  ArchiveFigures Figures;
};
struct ArchiveGroups {
  std::vector<ArchiveGroupFigures> Days, Stations, Operators;
};

// A place in the journal's order (newest first): an entry's Time and Id, as a page gave them.
// The empty key (Id 0) stands before the newest entry for ArchiveSide::Older and after the
// oldest for ArchiveSide::Newer, so the first page is (empty, Older) and the last (empty, Newer).
struct ArchiveKey {
  std::string Time;
  int64_t Id = 0;
};
enum class ArchiveSide { Older, Newer };

// Spooled: the shared archive could not be reached; the entry waits in this station's spool and
// is sent, in order and exactly once, at the next open or the next entry. The error then starts
// with kArchiveSpooledMessage, what the window tells the operator (once), and goes on with the
// technical reason in brackets, for a log.
enum class ArchiveWrite { Stored, Spooled, Failed };

// One entry looked up: Absent when the archive answered that it holds no entry of that Id,
// Failed when it could not be asked.
enum class ArchiveLookup { Found, Absent, Failed };
extern const char kArchiveSpooledMessage[];

class Archive {
 public:
  virtual ~Archive() = default;
  // One transaction per entry. Sets entry.Id and entry.RefersTo when stored. An entry whose Uid
  // is already stored is not stored again: its stored Id and RefersTo come back.
  virtual ArchiveWrite Add(ArchiveEntry& entry, std::string& error) = 0;
  // Newest first (the entry's Time, then its Id). Document is left empty here; Get fills it.
  virtual std::vector<ArchiveEntry> Page(const ArchiveFilter& filter, int offset, int limit,
                                         std::string& error) = 0;
  // Up to limit filtered entries next to key on its side, never the key's own entry, newest
  // first whichever the side: the journal's pages by key, which read only the rows they show.
  virtual std::vector<ArchiveEntry> PageAt(const ArchiveFilter& filter, const ArchiveKey& key,
                                           ArchiveSide side, int limit, std::string& error) = 0;
  virtual int Count(const ArchiveFilter& filter, std::string& error) = 0;
  virtual ArchiveFigures Figures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                                 std::string& error) = 0;
  // Figures(filter narrowed to one name) of each day, station and operator with an entry
  // (reprints and uncounted verdicts too) under filter; a day with no entry is not listed.
  virtual bool GroupFigures(const ArchiveFilter& filter, const ArchiveCounted& counted, ArchiveGroups& groups,
                            std::string& error) = 0;
  // The kept channel sums of the days filter.Since..filter.Until of filter.Station (all stations
  // when empty); the other fields of the filter set no condition here.
  virtual bool ChannelSums(const ArchiveFilter& filter, ArchiveChannelSums& sums, std::string& error) = 0;
  // The distinct stations (station true) or operators of the entries of the days
  // filter.Since..filter.Until of filter.Station, by name; the other fields set no condition.
  virtual std::vector<std::string> Names(const ArchiveFilter& filter, bool station, std::string& error) = 0;
  // Each station's newest entry (the journal's order; reprints and uncounted verdicts too), or
  // only the named station's, Document left empty.
  virtual std::vector<ArchiveEntry> Latest(const std::string& station, std::string& error) = 0;
  // The id of the entry filed last (0 when none), whatever instant it names: it grows with every
  // entry filed, where the journal's newest stays one whose station's clock ran ahead.
  virtual int64_t LastFiled(std::string& error) = 0;
  // The entry with its Document; the reason in error when it is not Found (Absent too).
  virtual ArchiveLookup Find(int64_t id, ArchiveEntry& entry, std::string& error) = 0;
  bool Get(int64_t id, ArchiveEntry& entry, std::string& error) {
    return Find(id, entry, error) == ArchiveLookup::Found;
  }
  virtual std::string Where() const = 0;  // for messages: the file path, or the URL (never a secret)
};

// url: "postgresql://..." (or "postgres://...") or an SQLite file path; spool_path: the local
// SQLite spool for a server archive. Null with a reason in error when the archive cannot be used
// (a bad URL, a password in the URL, a database of a newer program version, a file that cannot be
// written). A server that cannot be reached is no reason: the archive then spools.
std::unique_ptr<Archive> OpenArchive(const std::string& url, const std::string& spool_path,
                                     std::string& error);

// OpenArchive for a reader that only asks: an SQLite file that is not there, or is empty, is
// refused with its reason and never made, so a mistyped path is an error rather than a new,
// empty archive that lists nothing. A server URL opens as OpenArchive opens it.
std::unique_ptr<Archive> OpenExistingArchive(const std::string& url, const std::string& spool_path,
                                             std::string& error);

// 128 random bits as 32 lowercase hex digits.
std::string NewArchiveUid();

// The archive's URL: the --archive option when given, else the KIVMAR_ARCHIVE environment value
// when set and not empty, else the url= line of /etc/kivmar/archive.conf, else the default path.
std::string ArchiveUrlChosen(const std::string& option, const char* env_value, const std::string& conf_text,
                             const std::string& default_path);

// The station's own choice: ArchiveUrlChosen over the option, the environment's KIVMAR_ARCHIVE
// and the text of conf_path (none when it cannot be read).
extern const char kArchiveConfPath[];  // "/etc/kivmar/archive.conf"
std::string ArchiveUrlForStation(const std::string& option, const std::string& default_path,
                                 const std::string& conf_path = kArchiveConfPath);

// Whether the URL or path can name an archive at all, before anything is opened: a
// postgresql:// URL with a host and a database and no password, or a regular file (links
// followed), or a file not there yet (whose folder the opening checks); never a folder, a device,
// a pipe, a socket or ":memory:". The reason in error, without a password.
bool ArchiveUrlAccepted(const std::string& url, std::string& error);
