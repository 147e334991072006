#!/bin/sh
# Makes a signed test installer for the update tests, with test certificates only:
#
#   firma_prova.sh CARTELLA VERSIONE [opzioni]
#
# In CARTELLA: radici.pem (the test root, to be trusted through VRK77_FIRMA_RADICI),
# installatore.exe (signed and time-stamped) and, for the refusals, the variants asked for:
#   --senza-marca      no time stamp
#   --paese it         the signer's country in lower case
#   --corta            a chain of leaf and root only
#   --editore NOME     the signer's name (default: the maker's)
#   --byte N           pad the image to at least N bytes before signing
#   --rsa              RSA keys in place of P-256 ones (Wine verifies only RSA signatures)
#   --giorni N         the certificates' validity in days (default 30)
# The chain copies the names that the real service's chain carries; its keys are made here.
set -eu
cartella=$1
versione=$2
shift 2
marca=1
paese=IT
corta=0
editore="QUARNETOLVIDE S.R.L."
byte=0
rsa=0
giorni=30
while [ $# -gt 0 ]; do
  case $1 in
    --senza-marca) marca=0 ;;
    --paese) paese=$2; shift ;;
    --corta) corta=1 ;;
    --editore) editore=$2; shift ;;
    --byte) byte=$2; shift ;;
    --rsa) rsa=1 ;;
    --giorni) giorni=$2; shift ;;
    *) echo "opzione sconosciuta: $1" >&2; exit 2 ;;
  esac
  shift
done
generatore=${VRK_INSTALLATORE_FINTO:?the path of build/<preset>/finti/installatore_finto}
case $generatore in /*) ;; *) generatore=$(pwd)/$generatore ;; esac
mkdir -p "$cartella"
cd "$cartella"

cat > estensioni.cnf <<'FINE'
[ req ]
distinguished_name = nome
[ nome ]
[ autorita ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ firma ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ marca ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
FINE

chiave() {
  if [ "$rsa" = 1 ]; then openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null
  else openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; fi
}
certificato() { # nome soggetto emittente sezione
  openssl req -new -key "$1.key" -subj "$2" -config estensioni.cnf -out "$1.csr"
  openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days "$giorni" \
    -extfile estensioni.cnf -extensions "$4" -out "$1.pem" 2>/dev/null
}

chiave radice.key
openssl req -new -x509 -key radice.key -days "$giorni" -subj "/CN=Microsoft Identity Verification Root Certificate Authority 2020" \
  -config estensioni.cnf -extensions autorita -out radice.pem
chiave intermedia.key
certificato intermedia "/CN=Microsoft ID Verified CS EOC CA 01" radice autorita
chiave foglia.key
emittente=intermedia
[ "$corta" = 1 ] && emittente=radice
certificato foglia "/C=$paese/O=$editore/CN=$editore" "$emittente" firma
chiave tsa.key
certificato tsa "/CN=Prova TSA" radice marca
cp radice.pem radici.pem

if [ "$corta" = 1 ]; then cat foglia.pem > catena.pem; else cat foglia.pem intermedia.pem > catena.pem; fi
"$generatore" grezzo.exe "$versione" "$byte"
if [ "$marca" = 1 ]; then
  osslsigncode sign -certs catena.pem -key foglia.key -h sha256 -n Prova \
    -TSA-certs tsa.pem -TSA-key tsa.key -in grezzo.exe -out installatore.exe >/dev/null
else
  osslsigncode sign -certs catena.pem -key foglia.key -h sha256 -n Prova -in grezzo.exe -out installatore.exe >/dev/null
fi
rm -f ./*.csr ./*.srl
