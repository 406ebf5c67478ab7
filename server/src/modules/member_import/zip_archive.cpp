/*
 * Reads and writes ZIP archives held entirely in memory through libzip. ZipReader::open turns a
 * byte view into a read-only archive opened with extra consistency checks; read then fetches one
 * entry by name within a size limit, and names lists the entries by index. build_zip goes the
 * other way: it writes entries into an empty buffer source, closes the archive to flush it, then
 * reopens that same source to copy the finished bytes out. The deleter structs let unique_ptr
 * release libzip handles on early returns.
 */
#include "modules/member_import/zip_archive.h"

#include <zip.h>

namespace tolvane::member_import {

namespace {
// Frees a source that no archive has taken over yet.
struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;
// Closes an opened entry when read returns, on success or early exit.
struct FileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
}  // namespace

// zip_discard closes the archive without writing anything, which suits a read-only archive.
void ZipReader::Closer::operator()(zip* archive) const {
  zip_discard(archive);
}

std::expected<ZipReader, std::string> ZipReader::open(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer; the source reads the caller's bytes in place, which
  // is why they must outlive the reader.
  Source source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  if (!source) {
    zip_error_fini(&error);
    return std::unexpected(std::string("zip source"));
  }
  // ZIP_CHECKCONS makes a damaged archive fail here rather than on a later read.
  zip_t* archive = zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  // The message is copied out before zip_error_fini releases the error.
  std::string message = archive ? "" : zip_error_strerror(&error);
  zip_error_fini(&error);
  if (!archive) return std::unexpected(message);
  // The archive owns the source from here.
  zip_source_t* owned_by_archive = source.release();
  // The cast only marks the released pointer as deliberately unused.
  static_cast<void>(owned_by_archive);
  return ZipReader(archive);
}

std::optional<std::string> ZipReader::read(const std::string& name, std::size_t limit) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size comes from the directory before anything is inflated, so an entry declaring 5 MB
  // against a 1 MB limit is refused unread; an entry without a known size is refused because the
  // buffer is sized from it.
  if (zip_stat(archive_.get(), name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      stat.size > limit)
    return std::nullopt;
  std::unique_ptr<zip_file_t, FileClose> file(zip_fopen(archive_.get(), name.c_str(), 0));
  if (!file) return std::nullopt;
  std::string content(stat.size, '\0');
  zip_uint64_t done = 0;
  while (done < stat.size) {
    zip_int64_t got = zip_fread(file.get(), content.data() + done, stat.size - done);
    // zip_fread may return fewer bytes than asked, hence the loop; zero means the entry ended
    // early, negative a read or inflate error.
    if (got <= 0) return std::nullopt;
    done += static_cast<zip_uint64_t>(got);
  }
  // A last read reaches the end, where libzip compares the CRC.
  char extra = 0;
  // Exactly 0 is expected: a byte means data beyond the declared size, -1 a CRC or read error.
  if (zip_fread(file.get(), &extra, 1) != 0) return std::nullopt;
  return content;
}

std::vector<std::string> ZipReader::names() const {
  std::vector<std::string> out;
  // Entries whose name can't be fetched are skipped, so the list may be shorter than count.
  zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0))
      out.emplace_back(name);
  return out;
}

std::expected<std::string, std::string> build_zip(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  // This empty buffer becomes the write target that zip_close fills with the whole archive.
  Source target(zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_error_fini(&error);
  if (!target) return std::unexpected(std::string("zip target"));
  // Kept alive past zip_close, which would otherwise free it.
  zip_source_keep(target.get());
  zip_error_init(&error);
  zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!archive) return std::unexpected(std::string("zip open"));
  for (const auto& [name, content] : entries) {
    // The buffer is referenced, not copied, so each content string must live until zip_close
    // below.
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    // On a failed zip_file_add the source is still the caller's to free; on success the archive
    // owns it.
    if (!data || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
      if (data) zip_source_free(data);
      zip_discard(archive);
      return std::unexpected(std::string("zip add ") + name);
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return std::unexpected(std::string("zip close"));
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The kept target outlives zip_close; stat gives the written size and open readies it for
  // reading.
  if (zip_source_stat(target.get(), &stat) != 0 || zip_source_open(target.get()) != 0)
    return std::unexpected(std::string("zip reopen"));
  std::string bytes(stat.size, '\0');
  zip_int64_t got = zip_source_read(target.get(), bytes.data(), bytes.size());
  zip_source_close(target.get());
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) return std::unexpected(std::string("zip read"));
  return bytes;
}

}  // namespace tolvane::member_import
