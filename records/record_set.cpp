#include "records/record_set.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/os/file_replace.h"

namespace {

// Copy numbers tried before the set gives up: far more runs than one second of a line makes.
constexpr int kCopies = 1000;

// How one write names its files.
struct SetNaming {
  std::function<std::vector<std::string>(int copy)> paths;  // each sink's file, for a copy from 1
  int copies;                                               // copy numbers tried: 1 for a chosen place
  // A chosen place: the files there are replaced, and the first refusal ends the writing. Else a
  // file there is never replaced and the set moves on to the next copy number.
  bool replace;
};

bool bAny_Exists(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) return true;
  }
  return false;
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

// Where a file of the write stands after an attempt to give it its name.
enum class Named { Placed, Taken, Failed };

class SetWrite {
 public:
  SetWrite(RunResult& result, const std::vector<const RecordSink*>& sinks, const SetNaming& naming)
      : result_(result),
        sinks_(sinks),
        naming_(naming),
        files_(sinks.size()),
        errors_(sinks.size()),
        named_(sinks.size(), false) {}

  std::vector<RecordSetRefusal> Run() {
    names_ = naming_.paths(1);
    // The files whose bytes do not hang on the names are written once, then only given names.
    for (size_t i = 0; i < sinks_.size(); ++i)
      if (!sinks_[i]->ListsFiles) Fill(i);
    bool placed = false;
    for (int copy = 1; copy <= naming_.copies && !placed; ++copy) {
      names_ = naming_.paths(copy);
      if (!naming_.replace && bAny_Exists(names_)) continue;
      placed = PlaceAll();
    }
    return Refusals(placed);
  }

 private:
  std::unique_ptr<TFileReplace> Begun(const std::string& path) const {
    return std::make_unique<TFileReplace>(path, TLinkAtTarget::Replace, TModeOfFile::New,
                                          naming_.replace ? TExistingFile::Replace : TExistingFile::Keep);
  }

  void Fill(size_t i) {
    files_[i] = Begun(names_[i]);
    sinks_[i]->Fill(result_, *files_[i]);
    if (files_[i]->Failed()) Refuse(i);
  }

  void Refuse(size_t i) {
    errors_[i] = files_[i]->Error();
    files_[i].reset();
  }

  Named Name(size_t i) {
    if (naming_.replace) {
      named_[i] = files_[i]->Commit();
      if (named_[i]) return Named::Placed;
      Refuse(i);
      return Named::Failed;
    }
    switch (files_[i]->Place(names_[i])) {
      case TFileReplace::TPlace::Placed:
        named_[i] = true;
        return Named::Placed;
      case TFileReplace::TPlace::Taken:
        return Named::Taken;
      case TFileReplace::TPlace::Failed:
        break;
    }
    Refuse(i);
    return Named::Failed;
  }

  // Names every file of the set under this copy's names: true when the set is done, false when
  // another run holds one of them since they were looked at, and the whole set moves on.
  bool PlaceAll() {
    for (size_t i = 0; i < sinks_.size() && !stopped_; ++i) {
      if (sinks_[i]->ListsFiles) continue;
      const Named named = errors_[i].empty() ? Name(i) : Named::Failed;
      if (named == Named::Taken) return Withdrawn();
      if (named == Named::Failed) stopped_ = naming_.replace;
    }
    // The sinks that list the files are written for these names, and last.
    std::vector<std::string> files;
    for (size_t i = 0; i < sinks_.size(); ++i)
      if (!sinks_[i]->ListsFiles && named_[i]) files.push_back(Absolute(names_[i]));
    for (size_t i = 0; i < sinks_.size() && !stopped_; ++i) {
      if (!sinks_[i]->ListsFiles) continue;
      result_.Files = files;
      result_.Files.push_back(Absolute(names_[i]));
      Fill(i);
      const Named named = files_[i] ? Name(i) : Named::Failed;
      if (named == Named::Taken) return Withdrawn();
      if (named == Named::Placed) files.push_back(Absolute(names_[i]));
      if (named == Named::Failed) stopped_ = naming_.replace;
    }
    result_.Files = files;
    return true;
  }

  bool Withdrawn() {
    for (size_t i = 0; i < sinks_.size(); ++i) {
      named_[i] = false;
      if (!files_[i]) continue;
      files_[i]->Withdraw();
      // A file that lists the names is written again for the next ones.
      if (sinks_[i]->ListsFiles) files_[i].reset();
    }
    return false;
  }

  std::vector<RecordSetRefusal> Refusals(bool placed) {
    if (!placed) {
      result_.Files.clear();
      for (std::string& error : errors_)
        if (error.empty()) error = "все имена этого прогона в папке заняты";
    }
    std::vector<RecordSetRefusal> refusals;
    for (size_t i = 0; i < sinks_.size(); ++i) {
      if (placed && files_[i] && !naming_.replace) files_[i]->Keep();
      if (!errors_[i].empty()) refusals.push_back({names_[i], errors_[i]});
      if (naming_.replace && !errors_[i].empty()) break;
    }
    return refusals;
  }

  RunResult& result_;
  const std::vector<const RecordSink*>& sinks_;
  const SetNaming& naming_;
  std::vector<std::unique_ptr<TFileReplace>> files_;
  std::vector<std::string> errors_;
  std::vector<bool> named_;  // the file has its name for now (kept once the whole set has them)
  std::vector<std::string> names_;
  bool stopped_ = false;  // a chosen place's first refusal: nothing after it is written
};

std::vector<const RecordSink*> Every_Sink() {
  std::vector<const RecordSink*> sinks;
  for (const RecordSink& sink : Record_Sinks()) sinks.push_back(&sink);
  return sinks;
}

}  // namespace

std::vector<RecordSetRefusal> vRecord_Set_Write(RunResult& result, const std::string& folder) {
  return vRecord_Set_Write(result, folder, Every_Sink());
}

std::vector<RecordSetRefusal> vRecord_Set_Write(RunResult& result, const std::string& folder,
                                                const std::vector<const RecordSink*>& sinks) {
  const SetNaming naming = {[&](int copy) {
                              std::vector<std::string> names;
                              for (const RecordSink* sink : sinks)
                                names.push_back(RecordSinkPath(*sink, result, folder, copy));
                              return names;
                            },
                            kCopies, false};
  return SetWrite(result, sinks, naming).Run();
}

std::vector<std::string> RecordSetPathsAt(const std::vector<const RecordSink*>& sinks,
                                          const std::string& path) {
  std::vector<std::string> paths;
  for (const RecordSink* sink : sinks)
    paths.push_back(paths.empty() ? path : RecordSinkPathBeside(*sink, path));
  return paths;
}

std::vector<RecordSetRefusal> RecordSetWriteAt(RunResult& result, const std::vector<const RecordSink*>& sinks,
                                               const std::string& path) {
  const SetNaming naming = {[&](int) { return RecordSetPathsAt(sinks, path); }, 1, true};
  return SetWrite(result, sinks, naming).Run();
}
