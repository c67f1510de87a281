# Certificates for the tests' local HTTPS stand-ins, made once per build tree:
# a test CA, a server certificate for 127.0.0.1 signed by it, and a second,
# self-signed server certificate that nothing trusts.

set(KZ_TEST_CERT_DIR "${CMAKE_BINARY_DIR}/tests/standin-certs")

if(NOT EXISTS "${KZ_TEST_CERT_DIR}/server.pem")
    find_program(KZ_OPENSSL openssl REQUIRED)
    file(MAKE_DIRECTORY "${KZ_TEST_CERT_DIR}")
    file(WRITE "${KZ_TEST_CERT_DIR}/server.ext"
         "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n")

    set(kz_commands
        "req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=kovra-test-ca -keyout ca.key -out ca.pem"
        "req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr"
        "x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 -extfile server.ext -out server.pem"
        "req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout untrusted.key -out untrusted.pem")

    foreach(kz_command IN LISTS kz_commands)
        separate_arguments(kz_args UNIX_COMMAND "${kz_command}")
        execute_process(COMMAND "${KZ_OPENSSL}" ${kz_args}
                        WORKING_DIRECTORY "${KZ_TEST_CERT_DIR}"
                        RESULT_VARIABLE kz_result OUTPUT_QUIET ERROR_QUIET)
        if(NOT kz_result EQUAL 0)
            message(FATAL_ERROR "openssl failed: ${kz_command}")
        endif()
    endforeach()
endif()
