// A fake child program for the runner tests. Its arguments are a list of steps run in order:
//   esci N          exit with code N
//   scrivi N        write N bytes to standard output and N to standard error, interleaved
//   grande N        write N bytes to standard output only
//   dormi S         sleep S seconds (a decimal number)
//   eco             copy standard input to standard output until its end
//   invalido        print bytes that are not UTF-8
//   stampa T        print T on standard output (\n, \r, \e and \a are read as escapes)
//   errori T        print T on standard error
//   nipote S        leave a grandchild that sleeps S seconds holding the inherited streams
//   gruppo FILE     write "pid pgid" to FILE
//   ignora_term     ignore SIGTERM from here on
//   terminale       print "terminale: si" or "terminale: no" after whether the streams are a tty
//   chiedi P        print P, read one line from the terminal and print "risposta: <line>"
//   registra FILE   write argv, the working folder and the environment to FILE as JSON
//   misura          print "misura: <rows>x<columns>" of the terminal on standard output
//   segnali         print the "SigIgn:" line of /proc/self/status (the ignored signals)
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

extern char** environ;

namespace {

void scrivi_tutto(int fd, const char* dati, std::size_t n) {
    while (n > 0) {
        const auto scritti = ::write(fd, dati, n);
        if (scritti <= 0) std::exit(90);
        dati += scritti;
        n -= static_cast<std::size_t>(scritti);
    }
}

std::string con_escape(const char* t) {
    std::string uscita;
    for (; *t; ++t) {
        if (*t != '\\' || !t[1]) {
            uscita += *t;
            continue;
        }
        ++t;
        switch (*t) {
        case 'n': uscita += '\n'; break;
        case 'r': uscita += '\r'; break;
        case 'e': uscita += '\x1b'; break;
        case 'a': uscita += '\x07'; break;
        default: uscita += *t;
        }
    }
    return uscita;
}

void scrivi_entrambi(std::size_t n) {
    std::string blocco(4096, 'x');
    for (std::size_t i = 0; i < blocco.size(); ++i) blocco[i] = static_cast<char>('a' + i % 26);
    for (std::size_t fatto = 0; fatto < n; fatto += blocco.size()) {
        const auto quanto = std::min(blocco.size(), n - fatto);
        scrivi_tutto(1, blocco.data(), quanto);
        scrivi_tutto(2, blocco.data(), quanto);
    }
}

void grande(std::size_t n) {
    std::string blocco(65536, 'y');
    for (std::size_t fatto = 0; fatto < n; fatto += blocco.size())
        scrivi_tutto(1, blocco.data(), std::min(blocco.size(), n - fatto));
}

void eco() {
    char buffer[65536];
    for (;;) {
        const auto letti = ::read(0, buffer, sizeof buffer);
        if (letti <= 0) return;
        scrivi_tutto(1, buffer, static_cast<std::size_t>(letti));
    }
}

void chiedi(const char* domanda) {
    const auto testo = con_escape(domanda);
    scrivi_tutto(1, testo.data(), testo.size());
    std::string riga;
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n' && c != '\r') riga += c;
    const auto risposta = "\nrisposta: " + riga + "\n";
    scrivi_tutto(1, risposta.data(), risposta.size());
}

void registra(const char* file, int argc, char** argv) {
    nlohmann::json dati;
    dati["argv"] = nlohmann::json::array();
    for (int i = 0; i < argc; ++i) dati["argv"].push_back(argv[i]);
    char qui[4096];
    dati["cartella"] = ::getcwd(qui, sizeof qui) ? qui : "";
    dati["ambiente"] = nlohmann::json::object();
    for (char** voce = environ; *voce; ++voce) {
        std::string v = *voce;
        const auto uguale = v.find('=');
        dati["ambiente"][v.substr(0, uguale)] = uguale == std::string::npos ? "" : v.substr(uguale + 1);
    }
    std::ofstream(file) << dati.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string passo = argv[i];
        const char* valore = i + 1 < argc ? argv[i + 1] : "";
        if (passo == "esci") return std::atoi(valore);
        if (passo == "scrivi") scrivi_entrambi(std::strtoull(valore, nullptr, 10)), ++i;
        else if (passo == "grande") grande(std::strtoull(valore, nullptr, 10)), ++i;
        else if (passo == "dormi")
            std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(valore))), ++i;
        else if (passo == "eco") eco();
        else if (passo == "invalido") scrivi_tutto(1, "a\xff" "b\xc3", 4);
        else if (passo == "stampa") {
            const auto t = con_escape(valore);
            scrivi_tutto(1, t.data(), t.size());
            ++i;
        } else if (passo == "errori") scrivi_tutto(2, valore, std::strlen(valore)), ++i;
        else if (passo == "nipote") {
            const double secondi = std::atof(valore);
            ++i;
            if (::fork() == 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(secondi));
                std::_Exit(0);
            }
        } else if (passo == "gruppo") {
            std::ofstream(valore) << ::getpid() << ' ' << ::getpgrp() << '\n';
            ++i;
        } else if (passo == "ignora_term") ::signal(SIGTERM, SIG_IGN);
        else if (passo == "terminale") {
            const char* t = ::isatty(0) && ::isatty(1) ? "terminale: si\n" : "terminale: no\n";
            scrivi_tutto(1, t, std::strlen(t));
        } else if (passo == "chiedi") chiedi(valore), ++i;
        else if (passo == "registra") registra(valore, argc, argv), ++i;
        else if (passo == "misura") {
            winsize m{};
            ::ioctl(1, TIOCGWINSZ, &m);
            std::cout << "misura: " << m.ws_row << 'x' << m.ws_col << std::endl;
        } else if (passo == "segnali") {
            std::ifstream stato("/proc/self/status");
            for (std::string riga; std::getline(stato, riga);)
                if (riga.rfind("SigIgn:", 0) == 0) std::cout << riga << std::endl;
        }
        else {
            std::cerr << "figlio: passo sconosciuto " << passo << '\n';
            return 99;
        }
    }
    return 0;
}
