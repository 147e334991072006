// The shell reader against what bash makes of a command: a compact rendering of each reading
// ("<?>" a part not known until it runs, "<casa>" the home, "<a|b>" a word's values, "\*" a
// quoted wildcard character) compared with the expected one.
#include "app/chat/regole/shell.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace vrk::chat::regole::shell {
namespace {

std::string mostra_forma(const Lettura& l, Forma f) {
    std::string uscita;
    const auto testo = l.testo_di(f);
    const auto segni = l.segni_di(f);
    for (std::size_t i = 0; i < testo.size(); ++i) {
        switch (static_cast<Segno>(segni[i])) {
        case Segno::Ignoto: uscita += "<?>"; break;
        case Segno::Casa: uscita += "<casa>"; break;
        case Segno::Qui: uscita += "<qui>"; break;
        case Segno::Citato:
            if (std::string_view("*?[{}, ").find(testo[i]) != std::string_view::npos) uscita += '\\';
            uscita += testo[i];
            break;
        case Segno::Libero: uscita += testo[i]; break;
        }
    }
    return uscita;
}

std::string mostra_parola(const Lettura& l, const Parola& p) {
    std::string uscita;
    for (std::uint32_t i = 0; i < p.forme.quanti; ++i) {
        if (i > 0) uscita += '|';
        uscita += mostra_forma(l, l.forme[p.forme.inizio + i]);
    }
    if (p.forme.quanti > 1) uscita = "<" + uscita + ">";
    if (p.troppe) uscita += "...";
    return uscita;
}

std::string mostra_nodo(const Lettura& l, std::uint32_t indice);

std::string mostra_sostituzioni(const Lettura& l, Intervallo s) {
    std::string uscita;
    for (std::uint32_t i = 0; i < s.quanti; ++i) uscita += " $[" + mostra_nodo(l, l.figli[s.inizio + i]) + "]";
    return uscita;
}

std::string mostra_redirezioni(const Lettura& l, Intervallo r) {
    std::string uscita;
    for (std::uint32_t i = 0; i < r.quanti; ++i) {
        const auto& red = l.redirezioni[r.inizio + i];
        uscita += ' ';
        if (red.descrittore >= 0) uscita += std::to_string(red.descrittore);
        switch (red.verso) {
        case Verso::Legge: uscita += "<"; break;
        case Verso::Scrive: uscita += ">"; break;
        case Verso::Aggiunge: uscita += ">>"; break;
        case Verso::LeggeScrive: uscita += "<>"; break;
        case Verso::Duplica: uscita += ">&"; break;
        case Verso::Documento: uscita += red.corpo_citato ? "<<'[" : "<<["; break;
        case Verso::Stringa: uscita += "<<<"; break;
        }
        if (red.verso == Verso::Documento)
            uscita += std::string(l.corpo(red)) + "]" + mostra_sostituzioni(l, red.sostituzioni);
        else
            uscita += mostra_parola(l, l.parole[red.parola]);
    }
    return uscita;
}

std::string mostra_figli(const Lettura& l, const Nodo& n, std::string_view tra) {
    std::string uscita;
    for (std::uint32_t i = 0; i < n.figli.quanti; ++i) {
        if (i > 0) uscita += tra;
        uscita += mostra_nodo(l, l.figli[n.figli.inizio + i]);
    }
    return uscita;
}

std::string mostra_nodo(const Lettura& l, std::uint32_t indice) {
    const auto& n = l.nodi[indice];
    std::string uscita;
    switch (n.tipo) {
    case Tipo::Semplice: {
        const auto& s = l.semplici[n.indice];
        for (std::uint32_t i = 0; i < s.assegnazioni.quanti; ++i) {
            const auto& a = l.assegnazioni[s.assegnazioni.inizio + i];
            if (!uscita.empty()) uscita += ' ';
            uscita += std::string(l.testo_di(a.nome)) + "=";
            for (std::uint32_t k = 0; k < a.valori.quanti; ++k)
                uscita += (k > 0 ? "," : "") + mostra_parola(l, l.parole[a.valori.inizio + k]);
        }
        for (std::uint32_t i = 0; i < s.parole.quanti; ++i) {
            if (!uscita.empty()) uscita += ' ';
            uscita += mostra_parola(l, l.parole[s.parole.inizio + i]);
        }
        uscita += mostra_redirezioni(l, s.redirezioni);
        break;
    }
    case Tipo::Lista:
        for (std::uint32_t i = 0; i < n.figli.quanti; ++i) {
            const auto figlio = l.figli[n.figli.inizio + i];
            static constexpr std::string_view connettori[] = {"", "; ", " & ", " && ", " || "};
            if (i > 0) uscita += connettori[static_cast<std::size_t>(l.nodi[figlio].connettore)];
            uscita += mostra_nodo(l, figlio);
        }
        break;
    case Tipo::Pipeline: uscita = mostra_figli(l, n, " | "); break;
    case Tipo::Subshell: uscita = "(" + mostra_figli(l, n, "") + ")"; break;
    case Tipo::Gruppo: uscita = "{" + mostra_figli(l, n, "") + "}"; break;
    case Tipo::Funzione: uscita = "fn{" + mostra_figli(l, n, "") + "}"; break;
    case Tipo::Composto: {
        uscita = "[";
        for (std::uint32_t i = 0; i < n.parole.quanti; ++i) uscita += mostra_parola(l, l.parole[n.parole.inizio + i]) + " ";
        uscita += mostra_figli(l, n, " / ") + "]";
        break;
    }
    }
    if (n.tipo != Tipo::Semplice) uscita += mostra_redirezioni(l, n.redirezioni);
    return uscita + mostra_sostituzioni(l, n.sostituzioni);
}

std::string mostra(std::string_view comando) {
    const auto l = leggi(comando);
    if (l.problema) return "problema " + std::to_string(static_cast<int>(*l.problema));
    return mostra_nodo(l, l.radice);
}

struct Caso {
    std::string_view comando;
    std::string_view letto;
};

void controlla(std::span<const Caso> casi) {
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.comando);
        EXPECT_EQ(mostra(caso.comando), caso.letto);
    }
}

TEST(LettoreShell, ListeEPipeline) {
    const Caso casi[] = {
        {"ls -la", "ls -la"},
        {"  git status  ", "git status"},
        {"cd ordini && ls; pwd & wait", "cd ordini && ls; pwd & wait"},
        {"make || echo fallito", "make || echo fallito"},
        {"cat a.csv | sort | uniq -c", "cat a.csv | sort | uniq -c"},
        {"ls |& grep x", "ls | grep x"},
        {"(cd docs && ls) ; ls", "(cd docs && ls); ls"},
        {"{ echo a; echo b; } > out.txt", "{echo a; echo b} >out.txt"},
        {"ls\n\npwd\n", "ls; pwd"},
        {"echo a \\\n  b", "echo a b"},
        {"echo ciao # commento ; sudo id", "echo ciao"},
        {"echo a#b", "echo a#b"},
        {"! grep -q x f && time -p ls", "grep -q x f && ls"},
    };
    controlla(casi);
}

TEST(LettoreShell, VirgoletteEdEscape) {
    const Caso casi[] = {
        {"echo 'a b' \"c d\" e\\ f", "echo a\\ b c\\ d e\\ f"},
        {"su''do id", "sudo id"},
        {"s\\udo id", "sudo id"},
        {"$'\\x73udo' id", "sudo id"},
        {"$'\\163\\165do' id", "sudo id"},
        {"$'\\u0073udo' id", "sudo id"},
        {"echo $'a\\'b' $\"c\"", "echo a'b c"},
        {"echo \"a\\$b\\\"c\\\\d\\e\"", "echo a$b\"c\\d\\e"},
        {"echo '*.txt' \\* *", "echo \\*.txt \\* *"},
        {"grep -n su note.txt", "grep -n su note.txt"},
        {"mkdir \"Riunione su Zoom\"", "mkdir Riunione\\ su\\ Zoom"},
        {"git commit -m \"fix su Linux\"", "git commit -m fix\\ su\\ Linux"},
    };
    controlla(casi);
}

TEST(LettoreShell, EspansioniNonNote) {
    const Caso casi[] = {
        {"a=su; b=do; $a$b id", "a=su; b=do; <?><?> id"},
        {"${x:-sudo} id", "<<?>|sudo> id"},
        {"echo ${x:+pieno} ${#x} ${x%.txt} ${x/a/b}", "echo <|pieno> <?> <?> <?>"},
        {"cat $HOME/.ssh/id_rsa ~/.aws/credentials ~anna/x ~+/y", "cat <casa>/.ssh/id_rsa <casa>/.aws/credentials <?>/x <qui>/y"},
        {"echo \"~\" '~' a~b", "echo ~ ~ a~b"},
        {"echo $1 $@ $? $$ $ fine", "echo <?> <?> <?> <?> $ fine"},
        {"echo $((1 + 2)) $(( $(id -u) ))", "echo <?> <?> $[id -u]"},
        {"x=~/a:~/b y=\"$PWD\" cmd", "x=<casa>/a:<casa>/b y=<qui> cmd"},
        {"arr=(uno \"due tre\" $(ls)) ; echo ${arr[0]}", "arr=uno,due\\ tre,<?> $[ls]; echo <?>"},
    };
    controlla(casi);
}

TEST(LettoreShell, Sostituzioni) {
    const Caso casi[] = {
        {"echo $(sudo id)", "echo <?> $[sudo id]"},
        {"echo `sudo id`", "echo <?> $[sudo id]"},
        {"echo `echo \\`id\\``", "echo <?> $[echo <?> $[id]]"},
        {"$(echo c3VkbyBpZA== | base64 -d)", "<?> $[echo c3VkbyBpZA== | base64 -d]"},
        {"diff <(sort a) >(tee b)", "diff <?> <?> $[sort a] $[tee b]"},
        {"echo \"$(cd x && ls)\" ${y:-$(whoami)}", "echo <?> <<?>|<?>> $[cd x && ls] $[whoami]"},
        {"echo $(echo $(echo $(id)))", "echo <?> $[echo <?> $[echo <?> $[id]]]"},
        {"echo $( (ls) )", "echo <?> $[(ls)]"},
    };
    controlla(casi);
}

TEST(LettoreShell, Graffe) {
    const Caso casi[] = {
        {"echo {a,b}c", "echo <ac|bc>"},
        {"{su,x}do id", "<sudo|xdo> id"},
        {"mkdir -p progetto/{src,test/{unit,e2e}}", "mkdir -p <progetto/src|progetto/test/unit|progetto/test/e2e>"},
        {"echo {1..3} {a..c} {01..03} {5..1..2}", "echo <1|2|3> <a|b|c> <01|02|03> <5|3|1>"},
        {"echo {} {a} {a,b \\{a,b\\} '{a,b}'", "echo {} {a} {a,b \\{a,b\\} \\{a\\,b\\}"},
        {"x={a,b} echo ${y:-{a,b}}", "x={a,b} echo <<?>}|\\{a\\,b}>"},
        {"find . -name '*[aeiou][aeiou]*' -exec wc -l {} \\;", "find . -name \\*\\[aeiou]\\[aeiou]\\* -exec wc -l {} ;"},
    };
    controlla(casi);
}

TEST(LettoreShell, Redirezioni) {
    const Caso casi[] = {
        {"echo x > kit.mjs", "echo x >kit.mjs"},
        {"echo id >> ~/.bashrc", "echo id >><casa>/.bashrc"},
        {"cmd 2>&1 >/dev/null 2>err.log <in.txt 3<>rw &>tutto &>>tutto2 >|forza", "cmd 2>&1 >/dev/null 2>err.log <in.txt 3<>rw >tutto >>tutto2 >forza"},
        {"cmd >&file 1>&- {fd}>log", "cmd >file 1>&- >log"},
        {"at now + 1 minute <<< id", "at now + 1 minute <<<id"},
        {"cat <<EOF > dati.json\n{\"a\": 1}\nEOF\necho fatto", "cat <<[{\"a\": 1}\n] >dati.json; echo fatto"},
        {"cat <<'EOF'\n$(sudo id)\nEOF", "cat <<'[$(sudo id)\n]"},
        {"cat <<EOF\nciao $(sudo id) `whoami` \\$(no)\nEOF", "cat <<[ciao $(sudo id) `whoami` \\$(no)\n] $[sudo id] $[whoami]"},
        {"cat <<-FINE\n\triga\n\tFINE\nls", "cat <<[\triga\n]; ls"},
        {"cat <<A <<B\nuno\nA\ndue\nB", "cat <<[uno\n] <<[due\n]"},
        {"bash <<EOF\nsudo id\nEOF", "bash <<[sudo id\n]"},
        {"cat <<EOF\nsenza fine", "cat <<[senza fine]"},
        {"while read r; do echo $r; done <<EOF\nx\nEOF", "[read r / echo <?>] <<[x\n]"},
    };
    controlla(casi);
}

TEST(LettoreShell, Composti) {
    const Caso casi[] = {
        {"if [ -f a ]; then cat a; elif true; then ls; else pwd; fi", "[[ -f a ] / cat a / true / ls / pwd]"},
        {"for f in *.csv ~/x; do wc -l \"$f\"; done", "[*.csv <casa>/x wc -l <?>]"},
        {"for ((i=0; i<3; i++)); do echo $i; done", "[echo <?>]"},
        {"while true\ndo\n  sleep 1\ndone", "[true / sleep 1]"},
        {"case $x in\n  a|b) echo ab ;;\n  *) echo altro ;;\nesac", "[<?> echo ab / echo altro]"},
        {"[[ -f x && $(id) =~ ^(a|b)$ ]] && ls", "[] $[id] && ls"},
        {"f() { sudo id; }; f", "fn{{sudo id}}; f"},
        {"function g { ls; }", "fn{{ls}}"},
        {"(( n++ )) || echo $(date)", "[] || echo <?> $[date]"},
        {"alias x=sudo; x id", "alias x=sudo; x id"},
        {"echo done fi then", "echo done fi then"},
    };
    controlla(casi);
}

TEST(LettoreShell, IllegibiliERifiutati) {
    for (std::string_view comando : {"echo 'aperta", "echo \"aperta", "echo $(ls", "(ls", "ls )", "if true; then ls", "ls &&",
                                     "ls |", "echo ${x", "for x in a b; do ls", "case x in a) ls;;", "echo `ls", "; ls", "cat <<",
                                     "echo (x)", "{ ls; "}) {
        SCOPED_TRACE(comando);
        const auto l = leggi(comando);
        ASSERT_TRUE(l.problema);
        EXPECT_EQ(*l.problema, Problema::Sintassi);
    }
}

TEST(LettoreShell, Tetti) {
    // Nesting past the cap is refused, not followed.
    std::string profondo;
    for (int i = 0; i < 200; ++i) profondo += "$(";
    EXPECT_EQ(leggi(profondo).problema, Problema::Profondo);
    std::string parentesi;
    for (int i = 0; i < 100000; ++i) parentesi += "( ";
    EXPECT_EQ(leggi(parentesi).problema, Problema::Profondo);
    EXPECT_EQ(leggi(std::string(massima_lunghezza + 1, 'a')).problema, Problema::Lungo);

    // 40,000 brace groups in one word: counted, not made.
    std::string graffe = "echo ";
    for (int i = 0; i < 40000; ++i) graffe += "{a,b}";
    const auto l = leggi(graffe);
    EXPECT_FALSE(l.problema);
    ASSERT_EQ(l.parole.size(), 2u);
    EXPECT_TRUE(l.parole[1].troppe);
    EXPECT_EQ(l.parole[1].forme.quanti, 1u);
    // The same groups as words of their own: the values stop at the cap.
    std::string separate = "echo";
    for (int i = 0; i < 40000; ++i) separate += " {a,b}";
    const auto s = leggi(separate);
    EXPECT_FALSE(s.problema);
    EXPECT_LE(s.forme.size(), s.parole.size() + massime_forme);
    EXPECT_TRUE(s.parole.back().troppe);
    EXPECT_FALSE(s.parole[1].troppe);
    // Deep nesting of braces and an unbalanced run stay linear.
    EXPECT_FALSE(leggi("echo " + std::string(100000, '{') + "a,b" + std::string(100000, '}')).problema);
    EXPECT_FALSE(leggi("echo " + std::string(200000, '{')).problema);
}

TEST(LettoreShell, Letterale) {
    const auto l = leggi("ls 'a b' $x {a,b} ~");
    const auto& s = l.semplici[0];
    const auto parola = [&](std::uint32_t i) { return letterale(l, l.parole[s.parole.inizio + i]); };
    EXPECT_EQ(parola(0), "ls");
    EXPECT_EQ(parola(1), "a b");
    EXPECT_EQ(parola(2), std::nullopt);
    EXPECT_EQ(parola(3), std::nullopt);
    EXPECT_EQ(parola(4), std::nullopt);
}

}  // namespace
}  // namespace vrk::chat::regole::shell
