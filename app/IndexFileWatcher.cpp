#include "app/IndexFileWatcher.h"

#include <QFileSystemWatcher>

#include "platform/mapped_file.h"

IndexFileWatcher::IndexFileWatcher(QObject* parent) : QObject(parent) {}

void IndexFileWatcher::Watch(const wexo::WinePrefix& prefix, std::shared_ptr<const wexo::FacilityIndex> index,
                             const std::string& indexPath, const std::string& strIndexPath) {
  m_prefix = prefix;
  m_index = std::move(index);
  m_indexPath = indexPath;
  m_strIndexPath = strIndexPath;
  if (!m_watcher) {
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &IndexFileWatcher::OnFileChanged);
  }
  if (!m_watcher->files().isEmpty()) m_watcher->removePaths(m_watcher->files());
  if (!m_index || !m_index->isOpen()) return;
  for (const std::string& path : {m_indexPath, m_strIndexPath})
    m_watcher->addPath(QString::fromStdString(wexo::HostPath(m_prefix, path)));
}

void IndexFileWatcher::OnFileChanged() {
  // A notice is only a hint (a file read again by another program is
  // reported too): the file on disk is compared with the one read.
  if (!m_index || !m_index->isOpen()) return;
  if (!wexo::MappedFileChangedOnDisk(m_prefix, m_index->indexFile.get()) &&
      !wexo::MappedFileChangedOnDisk(m_prefix, m_index->strIndex.get()))
    return;
  emit changedOnDisk();
}
