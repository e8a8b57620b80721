// The bases of the tests' fake archives. FakeArchive refuses every question with a reason, so that
// a fake answers only what its test asks and a question it did not expect shows as an error;
// ForwardingArchive passes every question to a real archive, so that a test watches or disturbs
// only the questions it overrides.
#pragma once

#include <string>
#include <vector>

#include "platform/archive/archive.h"

// Two opposite bases over one interface. FakeArchive turns each call that takes an error string
// into a failure: the call sets error to a text from Unasked and returns the failed or empty value
// of its type, leaving the caller's output arguments as they were. ForwardingArchive hands the
// same arguments, error string included, to the archive it was built on and returns that answer
// unchanged. A test derives from one of them and overrides the calls it cares about.
class FakeArchive : public Archive {
 public:
  // The entry is not touched, so a caller that expects it to be completed by the call finds it as
  // passed.
  ArchiveWrite Add(ArchiveEntry&, std::string& error) override {
    error = Unasked("Add");
    return ArchiveWrite::Failed;
  }
  // An empty list is also what a filter without matches could give, so only the error text tells a
  // refusal apart.
  std::vector<ArchiveEntry> Page(const ArchiveFilter&, int, int, std::string& error) override {
    error = Unasked("Page");
    return {};
  }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter&, const ArchiveKey&, ArchiveSide, int,
                                   std::string& error) override {
    error = Unasked("PageAt");
    return {};
  }
  // As with the lists, 0 alone reads like an archive with no entries; a caller has to look at
  // error.
  int Count(const ArchiveFilter&, std::string& error) override {
    error = Unasked("Count");
    return 0;
  }
  int64_t LastFiled(std::string& error) override {
    error = Unasked("LastFiled");
    return 0;
  }
  ArchiveFigures Figures(const ArchiveFilter&, const ArchiveCounted&, std::string& error) override {
    error = Unasked("Figures");
    return {};
  }
  bool ChannelSums(const ArchiveFilter&, ArchiveChannelSums&, std::string& error) override {
    error = Unasked("ChannelSums");
    return false;
  }
  bool GroupFigures(const ArchiveFilter&, const ArchiveCounted&, ArchiveGroups&,
                    std::string& error) override {
    error = Unasked("GroupFigures");
    return false;
  }
  std::vector<std::string> Names(const ArchiveFilter&, bool, std::string& error) override {
    error = Unasked("Names");
    return {};
  }
  std::vector<ArchiveEntry> Latest(const std::string&, std::string& error) override {
    error = Unasked("Latest");
    return {};
  }
  // Failed comes back with the error, and the entry argument keeps its old contents.
  ArchiveLookup Find(int64_t, ArchiveEntry&, std::string& error) override {
    error = Unasked("Find");
    return ArchiveLookup::Failed;
  }
  // Has no error string to fill, so it gives a fixed text instead of refusing.
  std::string Where() const override { return "fake"; }

 private:
  // Names the refused call in the message: Unasked("Count") gives "the fake archive is not asked
  // Count".
  static std::string Unasked(const char* question) {
    return std::string("the fake archive is not asked ") + question;
  }
};

// An override in a derived class can still call the base method to reach the real archive, before
// or after its own work.
class ForwardingArchive : public Archive {
 public:
  // Keeps a reference and copies nothing, so entries added through this object land in the archive
  // passed in.
  explicit ForwardingArchive(Archive& archive) : archive_(archive) {}
  ArchiveWrite Add(ArchiveEntry& entry, std::string& error) override { return archive_.Add(entry, error); }
  std::vector<ArchiveEntry> Page(const ArchiveFilter& filter, int offset, int limit,
                                 std::string& error) override {
    return archive_.Page(filter, offset, limit, error);
  }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter& filter, const ArchiveKey& key, ArchiveSide side,
                                   int limit, std::string& error) override {
    return archive_.PageAt(filter, key, side, limit, error);
  }
  int Count(const ArchiveFilter& filter, std::string& error) override {
    return archive_.Count(filter, error);
  }
  int64_t LastFiled(std::string& error) override { return archive_.LastFiled(error); }
  ArchiveFigures Figures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                         std::string& error) override {
    return archive_.Figures(filter, counted, error);
  }
  bool ChannelSums(const ArchiveFilter& filter, ArchiveChannelSums& sums, std::string& error) override {
    return archive_.ChannelSums(filter, sums, error);
  }
  bool GroupFigures(const ArchiveFilter& filter, const ArchiveCounted& counted, ArchiveGroups& groups,
                    std::string& error) override {
    return archive_.GroupFigures(filter, counted, groups, error);
  }
  std::vector<std::string> Names(const ArchiveFilter& filter, bool station, std::string& error) override {
    return archive_.Names(filter, station, error);
  }
  std::vector<ArchiveEntry> Latest(const std::string& station, std::string& error) override {
    return archive_.Latest(station, error);
  }
  ArchiveLookup Find(int64_t id, ArchiveEntry& entry, std::string& error) override {
    return archive_.Find(id, entry, error);
  }
  std::string Where() const override { return archive_.Where(); }

 private:
  // Not owned: the archive must outlive this object.
  Archive& archive_;
};
