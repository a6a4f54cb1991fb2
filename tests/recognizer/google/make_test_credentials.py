#!/usr/bin/python3
"""Writes fresh test credentials into a directory: a self-signed server certificate for 127.0.0.1
(server.pem, server.key; the certificate is also the clients' only trust root) and a
service-account file with a newly made RSA key (service_account.json)."""
import json
import pathlib
import subprocess
import sys

directory = pathlib.Path(sys.argv[1])
directory.mkdir(parents=True, exist_ok=True)
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                "-keyout", str(directory / "server.key"), "-out", str(directory / "server.pem")],
               check=True, capture_output=True)
private_key = subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"],
                             check=True, capture_output=True, text=True).stdout
(directory / "service_account.json").write_text(json.dumps({
    "type": "service_account",
    "project_id": "test-project-7",
    "private_key_id": "0123456789abcdef0123456789abcdef01234567",
    "private_key": private_key,
    "client_email": "speech-test@test-project-7.iam.gserviceaccount.com",
    "client_id": "100000000000000000001",
    # Never contacted: the client signs its own tokens; a closed local port if it ever were.
    "token_uri": "https://127.0.0.1:1/token",
}, indent=2))
