#pragma once

// The fields of the eight tables in the order their table components declare
// them: X(table, field, type, width). Width counts characters of String fields.
// The four fields that copy curriculum texts are 1000 wide, so that no printed
// record sheet shows a regulation text cut mid-word.
#define ORVIK_SCHEMA_FIELDS(X)                                                                                         \
    X(Benutzer, SiNrBenutzer, AutoInc, 0)                                                                              \
    X(Benutzer, SnSortierung, Float, 0)                                                                                \
    X(Benutzer, UaName, String, 40)                                                                                    \
    X(Benutzer, UdAusbildungsbeginn, Date, 0)                                                                          \
    X(Benutzer, UaAusbilder, String, 40)                                                                               \
    X(Benutzer, UaStrasseHausnummerAzubi, String, 40)                                                                  \
    X(Benutzer, UaPLZOrtAzubi, String, 40)                                                                             \
    X(Benutzer, UaStrasseHausnummerAusbilder, String, 40)                                                              \
    X(Benutzer, UaPLZOrtAusbilder, String, 40)                                                                         \
    X(Abschnitte, SiNrBenutzer, Integer, 0)                                                                            \
    X(Abschnitte, SiNrAbschnitt, AutoInc, 0)                                                                           \
    X(Abschnitte, AaBezeichnung, String, 25)                                                                           \
    X(Berichte, SiNrAbschnitt, Integer, 0)                                                                             \
    X(Berichte, SiNrBenutzer, Integer, 0)                                                                              \
    X(Berichte, SiNrBericht, AutoInc, 0)                                                                               \
    X(Berichte, AiStatus, Integer, 0)                                                                                  \
    X(Berichte, SiNrLaufendeAnzahl, Integer, 0)                                                                        \
    X(Berichte, AiNrBericht, Integer, 0)                                                                               \
    X(Berichte, AiNrtTA, Integer, 0)                                                                                   \
    X(Berichte, AaAbschnitt, String, 20)                                                                               \
    X(Berichte, AiAnzahlBerichteAbschnitt, Integer, 0)                                                                 \
    X(Berichte, AiLaufenderBericht, Integer, 0)                                                                        \
    X(Berichte, AiNrWoche, Integer, 0)                                                                                 \
    X(Berichte, AaInhaltBerichtsheft, Memo, 0)                                                                         \
    X(Berichte, AbGeschrieben, Boolean, 0)                                                                             \
    X(Berichte, AbBetrieb, Boolean, 0)                                                                                 \
    X(Berichte, AbBerufsschule, Boolean, 0)                                                                            \
    X(Berichte, AbUEBA, Boolean, 0)                                                                                    \
    X(Berichte, AdErstellung, Date, 0)                                                                                 \
    X(Berichte, AdVon, Date, 0)                                                                                        \
    X(Berichte, AdBis, Date, 0)                                                                                        \
    X(Berichte, AaAusbildungsberufsbild1, String, 30)                                                                  \
    X(Berichte, AaAusbildungsberufsbild2, String, 30)                                                                  \
    X(Berichte, AaAusbildungsberufsbild3, String, 30)                                                                  \
    X(Berichte, AaTeilAusbildungsberuf, String, 1000)                                                                  \
    X(Berichte, AaBezeichnung, String, 1000)                                                                           \
    X(Berichte, UmVermerke, Memo, 0)                                                                                   \
    X(Berichte, UaThema, String, 150)                                                                                  \
    X(Berichte, UaRTFName, String, 120)                                                                                \
    X(Berichte, AmStichworte1, Memo, 0)                                                                                \
    X(Berichte, AmStichworte2, Memo, 0)                                                                                \
    X(Berichte, AmStichworte3, Memo, 0)                                                                                \
    X(Berichte, AiAnzahlThemen1, Integer, 0)                                                                           \
    X(Berichte, AiAnzahlThemen2, Integer, 0)                                                                           \
    X(Berichte, AiAnzahlThemen3, Integer, 0)                                                                           \
    X(Berichte, AaTeil, String, 20)                                                                                    \
    X(Lehrplan, SiGruppe1, Integer, 0)                                                                                 \
    X(Lehrplan, SiGruppe2, Integer, 0)                                                                                 \
    X(Lehrplan, SiGruppe3, Integer, 0)                                                                                 \
    X(Lehrplan, SiNrAusbildungsplan, AutoInc, 0)                                                                       \
    X(Lehrplan, AaNummerView, String, 10)                                                                              \
    X(Lehrplan, AaNummer, String, 10)                                                                                  \
    X(Lehrplan, AaBezeichnung1, String, 150)                                                                           \
    X(Lehrplan, AaBezeichnung2, String, 150)                                                                           \
    X(Lehrplan, AaBezeichnung3, String, 150)                                                                           \
    X(Lehrplan, AaAusbildungsabschnitt, String, 10)                                                                    \
    X(Lehrplan, AiAusbildungswochen, Integer, 0)                                                                       \
    X(Lehrplan, AiAusbildungsblock, Integer, 0)                                                                        \
    X(Lehrplan, AiImage, Integer, 0)                                                                                   \
    X(Lehrplan, AiLfdNr, Integer, 0)                                                                                   \
    X(Lehrplan, AaTeilAusbildungsberufsbilder, Memo, 0)                                                                \
    X(Lehrplan, AaBezeichnung, Memo, 0)                                                                                \
    X(Lehrplan, AiAnzahl, Integer, 0)                                                                                  \
    X(Lehrplan, AiJahresabschnitt, Integer, 0)                                                                         \
    X(Lehrplan, AaTeil, String, 1)                                                                                     \
    X(Lehrplan, AiErledigt, Integer, 0)                                                                                \
    X(Themen, SiNrBericht, Integer, 0)                                                                                 \
    X(Themen, SiArt, Integer, 0)                                                                                       \
    X(Themen, SnSortierung, Float, 0)                                                                                  \
    X(Themen, SiNrThema, AutoInc, 0)                                                                                   \
    X(Themen, AiGruppe1, Integer, 0)                                                                                   \
    X(Themen, AiGruppe2, Integer, 0)                                                                                   \
    X(Themen, AiGruppe3, Integer, 0)                                                                                   \
    X(Themen, AaNummer, String, 10)                                                                                    \
    X(Themen, AaThemenZeile1, String, 100)                                                                             \
    X(Themen, AaThemenZeile2, String, 100)                                                                             \
    X(Themen, AaThemenZeile3, String, 100)                                                                             \
    X(Themen, AaThemenZeile4, String, 100)                                                                             \
    X(Themen, AaThemenZeile5, String, 100)                                                                             \
    X(Themen, AbBetrieblich, Boolean, 0)                                                                               \
    X(Themen, AbUelu, Boolean, 0)                                                                                      \
    X(Counter, SiNrBenutzer, Smallint, 0)                                                                              \
    X(Counter, SiNrAusbildungsplan, Smallint, 0)                                                                       \
    X(Counter, SiNrCounter, AutoInc, 0)                                                                                \
    X(Counter, UiAnzahlVergeben, Integer, 0)                                                                           \
    X(Counter, UiAnzahlErledigt, Integer, 0)                                                                           \
    X(Counter, UiAnzahlInsgesamt, Integer, 0)                                                                          \
    X(Fragen, SiGruppe1, Integer, 0)                                                                                   \
    X(Fragen, SiGruppe2, Integer, 0)                                                                                   \
    X(Fragen, SiGruppe3, Integer, 0)                                                                                   \
    X(Fragen, SiNrFragen, AutoInc, 0)                                                                                  \
    X(Fragen, AaBezeichnung, String, 255)                                                                              \
    X(Fragen, AaFrage, Memo, 0)                                                                                        \
    X(Fragen, AaMusterantwort, Memo, 0)                                                                                \
    X(Fragen, AiImage, Integer, 0)                                                                                     \
    X(Fachberichte, SiNrBenutzer, Integer, 0)                                                                          \
    X(Fachberichte, SiNrFachbericht, AutoInc, 0)                                                                       \
    X(Fachberichte, AiLfdNrFachbericht, Integer, 0)                                                                    \
    X(Fachberichte, AaInhaltFachbericht, Memo, 0)                                                                      \
    X(Fachberichte, SiNrLehrplan, Integer, 0)                                                                          \
    X(Fachberichte, AaAbschnitt, String, 20)                                                                           \
    X(Fachberichte, AaBezeichnung, String, 1000)                                                                       \
    X(Fachberichte, AaBeschreibung, String, 1000)                                                                      \
    X(Fachberichte, AaTeil, String, 20)                                                                                \
    X(Fachberichte, AbGeschrieben, Boolean, 0)

// The tables in the order the data module opens them.
#define ORVIK_SCHEMA_TABLES(X)                                                                                         \
    X(Benutzer) X(Abschnitte) X(Berichte) X(Lehrplan) X(Themen) X(Counter) X(Fragen) X(Fachberichte)
