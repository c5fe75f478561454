# The generated header kru_build_config.h, for the Linux and the Windows build alike.
# The archive password is deciphered at run time from these two values.
# Runtime and packager built from one tree share them.
set(KRU_PASSWORD_TEXT "q7Rm-Vx2@Lp9#Zb4!Hn6$Kc8%T" CACHE STRING
    "Enciphered archive password: 26 printable ASCII characters")
set(KRU_PASSWORD_KEY "KESTRUNEWINDOWSPACKER" CACHE STRING
    "Key of the archive password: 21 capital letters")
string(LENGTH "${KRU_PASSWORD_TEXT}" _kru_text_len)
string(LENGTH "${KRU_PASSWORD_KEY}" _kru_key_len)
if(NOT _kru_text_len EQUAL 26)
  message(FATAL_ERROR "KRU_PASSWORD_TEXT must have 26 characters")
endif()
if(NOT _kru_key_len EQUAL 21 OR NOT KRU_PASSWORD_KEY MATCHES "^[A-Z]+$")
  message(FATAL_ERROR "KRU_PASSWORD_KEY must be 21 capital letters")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/kru_build_config.h @ONLY)
