# Writes the sizes of the page's two large downloads into its index.html, in place of the shell's
# zeros, so that the page's progress bar knows the whole before the first byte: a server that
# compresses them sends no size a page can set beside the bytes it reads.
#
#   cmake -DPAGE_DIR=DIR -P web/download_sizes.cmake
file(SIZE "${PAGE_DIR}/index.wasm" wasm)
file(SIZE "${PAGE_DIR}/index.data" data)
file(READ "${PAGE_DIR}/index.html" html)
set(zeros "{\"index.wasm\": 0, \"index.data\": 0}")
string(FIND "${html}" "${zeros}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE_DIR}/index.html has no ${zeros} to fill in")
endif()
string(REPLACE "${zeros}" "{\"index.wasm\": ${wasm}, \"index.data\": ${data}}" html "${html}")
file(WRITE "${PAGE_DIR}/index.html" "${html}")
