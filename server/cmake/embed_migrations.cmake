# Writes a C++ source holding every server/migrations/NNNN_name.sql, so the
# executable carries its schema and never looks for files at run time.
# NNNN_name.sqlite.sql and NNNN_name.postgresql.sql are the two forms of one
# migration that the engines cannot share; both must exist, with one number.
# Inputs: MIGRATIONS_DIR, OUTPUT.
file(GLOB files "${MIGRATIONS_DIR}/*.sql")
list(SORT files)
set(entries "")
foreach(file IN LISTS files)
  get_filename_component(stem "${file}" NAME_WE)
  get_filename_component(ext "${file}" EXT)
  if(NOT stem MATCHES "^([0-9]+)_(.+)$")
    message(FATAL_ERROR "migration ${file} is not named NNNN_name.sql")
  endif()
  math(EXPR version "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(ext STREQUAL ".sql")
    set(engine "MigrationEngine::kBoth")
  elseif(ext STREQUAL ".sqlite.sql" OR ext STREQUAL ".postgresql.sql")
    string(REGEX REPLACE "^\\.([a-z]+)\\.sql$" "\\1" form "${ext}")
    set(other "postgresql")
    if(form STREQUAL "postgresql")
      set(other "sqlite")
    endif()
    if(NOT EXISTS "${MIGRATIONS_DIR}/${stem}.${other}.sql")
      message(FATAL_ERROR "migration ${file} has no ${stem}.${other}.sql beside it")
    endif()
    if(form STREQUAL "sqlite")
      set(engine "MigrationEngine::kSqlite")
    else()
      set(engine "MigrationEngine::kPostgresql")
    endif()
  else()
    message(FATAL_ERROR "migration ${file}: only .sql, .sqlite.sql or .postgresql.sql")
  endif()
  file(READ "${file}" sql)
  string(APPEND entries "    {${version}, \"${name}\", R\"tolvane_sql(${sql})tolvane_sql\", ${engine}},\n")
endforeach()
set(content "// Generated from server/migrations by embed_migrations.cmake.
#include \"db/migrations.h\"

namespace tolvane::db {

std::span<const Migration> embedded_migrations() {
  static const Migration kMigrations[] = {
${entries}  };
  return kMigrations;
}

}  // namespace tolvane::db
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
