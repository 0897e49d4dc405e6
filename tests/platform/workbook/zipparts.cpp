/*
 * Reads every entry of a zip file into a map from entry name to bytes, and writes such a map back
 * as a new zip using libzip. This lets tests patch the XML parts of a saved workbook and reopen
 * it.
 */
#include "zipparts.h"

#include <zip.h>

namespace zipparts {

QMap<QString, QByteArray> read(const QString& path) {
  QMap<QString, QByteArray> parts;
  int error = 0;
  zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
  // A file that cannot be opened yields an empty map.
  if (!z) return parts;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    QByteArray data(qsizetype(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (f) {
      zip_fread(f, data.data(), st.size);
      zip_fclose(f);
    }
    parts.insert(QString::fromUtf8(st.name), data);
  }
  zip_discard(z);
  return parts;
}

bool write(const QString& path, const QMap<QString, QByteArray>& parts) {
  int error = 0;
  zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    // libzip does not copy this buffer, so the map's data must stay alive until zip_close writes
    // the archive.
    zip_source_t* s =
        zip_source_buffer(z, it.value().constData(), zip_uint64_t(it.value().size()), 0);
    if (zip_file_add(z, it.key().toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(s);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

}  // namespace zipparts
