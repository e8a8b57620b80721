// The base of the tests' fake archives: every question refused with a reason, so that a fake
// answers only what its test asks and a question it did not expect shows as an error.
#pragma once

#include <string>
#include <vector>

#include "platform/archive/archive.h"

class FakeArchive : public Archive {
 public:
  ArchiveWrite Add(ArchiveEntry&, std::string& error) override {
    error = Unasked("Add");
    return ArchiveWrite::Failed;
  }
  std::vector<ArchiveEntry> Page(const ArchiveFilter&, int, int, std::string& error) override {
    error = Unasked("Page");
    return {};
  }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter&, const ArchiveKey&, ArchiveSide, int,
                                   std::string& error) override {
    error = Unasked("PageAt");
    return {};
  }
  int Count(const ArchiveFilter&, std::string& error) override {
    error = Unasked("Count");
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
  ArchiveLookup Find(int64_t, ArchiveEntry&, std::string& error) override {
    error = Unasked("Find");
    return ArchiveLookup::Failed;
  }
  std::string Where() const override { return "fake"; }

 private:
  static std::string Unasked(const char* question) {
    return std::string("the fake archive is not asked ") + question;
  }
};
