# Every PDF the writer's tests write and qpdf passes, opened again by PDF.js as the front end opens PDFs.
# cmake -DTESTS=<lv_pdf_tests> -DNODE=<node> -DCHECK=<pdfjs-read-check.mjs> -DOUT=<folder> -P this file
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LV_PDF_READER_OUTPUTS=${OUT}" "${TESTS}" --gtest_brief=1
                RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the writer's tests failed, so their outputs were not all written")
endif()
execute_process(COMMAND "${NODE}" "${CHECK}" "${OUT}" RESULT_VARIABLE read)
if(NOT read EQUAL 0)
  message(FATAL_ERROR "PDF.js reads a written PDF otherwise than poppler and qpdf (the files stay in ${OUT})")
endif()
file(REMOVE_RECURSE "${OUT}")
