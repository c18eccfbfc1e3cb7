# cmake -DEBOOT=FILE -DDATA=DIR -DOUT=FILE.zip -P psp-zip.cmake: the zip for a
# memory stick, PSP/GAME/omss/ with EBOOT.PBP and, from DATA (a desktop
# build's defaults/), font.kvf and img1.bmp to img4.bmp. Unzipped at the top of
# the memory stick it puts the program where the system's Game menu finds it.
foreach(var EBOOT DATA OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "psp-zip.cmake needs -D${var}=...")
  endif()
endforeach()
set(files ${EBOOT} ${DATA}/font.kvf ${DATA}/img1.bmp ${DATA}/img2.bmp ${DATA}/img3.bmp ${DATA}/img4.bmp)
foreach(file IN LISTS files)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "psp-zip.cmake: there is no ${file}")
  endif()
endforeach()
get_filename_component(out ${OUT} ABSOLUTE)
set(stage ${out}.d)
file(REMOVE_RECURSE ${stage})
file(COPY ${files} DESTINATION ${stage}/PSP/GAME/omss)
# The same bytes every time: the files' times fixed.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${out}.new --format=zip --mtime=2000-01-01 PSP
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
file(REMOVE_RECURSE ${stage})
if(failed)
  file(REMOVE ${out}.new)
  message(FATAL_ERROR "psp-zip.cmake: couldn't write ${out}")
endif()
file(RENAME ${out}.new ${out})
