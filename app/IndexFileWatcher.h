#pragma once
// Watches the open index pair on disk. The pair was read whole when it was
// opened, so the search goes on over the bytes read; when the files change
// under it (the simulator rebuilt its directory, a scenery tool rewrote
// it), the window tells the user that the rows are no longer the files'.
#include <QObject>
#include <memory>
#include <string>

#include "index/facility_index.h"
#include "platform/host_path.h"

class QFileSystemWatcher;

class IndexFileWatcher : public QObject {
  Q_OBJECT
 public:
  explicit IndexFileWatcher(QObject* parent);

  // Watches INDEX_FILE and STR_INDEX of `index`, at their Windows paths in
  // `prefix`, in place of what was watched; nothing while `index` is not open.
  void Watch(const wexo::WinePrefix& prefix, std::shared_ptr<const wexo::FacilityIndex> index,
             const std::string& indexPath, const std::string& strIndexPath);

  // Compares the watched files on disk with the ones read now, and tells a
  // change (changedOnDisk): one made after the open but before the watch
  // began sends no notice.
  void CheckNow() { OnFileChanged(); }

  // The Windows paths of the pair last given to Watch (empty without a folder).
  const std::string& indexPath() const { return m_indexPath; }
  const std::string& strIndexPath() const { return m_strIndexPath; }

 signals:
  // A watched file is no longer what was read from it.
  void changedOnDisk();

 private:
  void OnFileChanged();

  QFileSystemWatcher* m_watcher = nullptr;
  wexo::WinePrefix m_prefix;
  std::shared_ptr<const wexo::FacilityIndex> m_index;
  std::string m_indexPath;
  std::string m_strIndexPath;
};
