// labels: ntrip
// The NTRIP v1 texts byte for byte, the caster's answers, the source table.
#include "positioning/ntrip_protocollo.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(NtripProtocollo, RequestTextsByteForByte)
{
    struct Caso {
        const char* nome;
        std::string richiesta;
        std::string attesa;
    };
    const std::string comune = "User-Agent: NTRIP BrevindoNTRIPClient/20131124\r\n"
                               "Accept: */*\r\n"
                               "Connection: Close\r\n";
    const Caso casi[] = {
        {"source table", RichiestaTabella(), "GET / HTTP/1.0\r\n" + comune + "\r\n"},
        {"mount point", RichiestaMountPoint("MNT1", "usr", "pwd"),
         "GET /MNT1 HTTP/1.0\r\n" + comune + "Authorization: Basic dXNyOnB3ZA==\r\n\r\n"},
        {"empty account", RichiestaMountPoint("RTCM3", "", ""),
         "GET /RTCM3 HTTP/1.0\r\n" + comune + "Authorization: Basic Og==\r\n\r\n"},
        // A password with a line break stays inside the Base64.
        {"odd password", RichiestaMountPoint("B", "a", "x\r\nHost: y"),
         "GET /B HTTP/1.0\r\n" + comune + "Authorization: Basic YTp4DQpIb3N0OiB5\r\n\r\n"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(c.richiesta, c.attesa) << c.nome;
}

TEST(NtripProtocollo, Base64WithPadding)
{
    const std::pair<const char*, const char*> casi[] = {
        {"", ""}, {":", "Og=="}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [in, out] : casi)
        EXPECT_EQ(Base64(in), out) << in;
}

TEST(NtripProtocollo, MountPointNamesThatCannotGoIntoARequestLine)
{
    for (const char* buono : {"MNT1", "RTCM3_GG", "a-b.c/d"})
        EXPECT_TRUE(NomeMountPointValido(buono)) << buono;
    for (const char* cattivo : {"", "MNT 1", "MNT\r\nX-Evil: 1", "MNT\n", "A\tB", "A\x7f"})
        EXPECT_FALSE(NomeMountPointValido(cattivo)) << cattivo;
    EXPECT_FALSE(NomeMountPointValido(std::string(300, 'A')));
}

TEST(NtripProtocollo, GgaUploadEndsWithTheEmptyLine)
{
    EXPECT_EQ(CaricamentoGGA("$GPGGA,1*00"), "$GPGGA,1*00\r\n\r\n");
    EXPECT_EQ(CaricamentoGGA(""), "");
    EXPECT_EQ(CaricamentoGGA("$GPGGA\r\nGET /X"), "");
    EXPECT_EQ(CaricamentoGGA(std::string(kNtripMaxGGA + 1, 'G')), "");
}

TEST(NtripProtocollo, AnswersAreRecognised)
{
    struct Caso {
        std::string testo;
        bool chiusa;
        TipoRisposta tipo;
        std::size_t inizio; // Flusso only
    };
    const Caso casi[] = {
        {"", false, TipoRisposta::Incompleta, 0},
        {"ICY 20", false, TipoRisposta::Incompleta, 0},
        {"ICY 20", true, TipoRisposta::Altro, 0},
        {"ICY 200 OK\r\n", false, TipoRisposta::Flusso, 12},
        {"ICY 200 OK\r\n\xd3\x00", false, TipoRisposta::Flusso, 12},
        {"ICY 200 OK\r\n\r\n\xd3", false, TipoRisposta::Flusso, 14},
        {"HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n", false, TipoRisposta::Incompleta, 0},
        {"HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n\r\n\xd3", false, TipoRisposta::Flusso, 44},
        {"HTTP/1.0 200 OK\r\n\r\n", false, TipoRisposta::Flusso, 19},
        {"HTTP/1.1 200 OK\r\ncontent-type: GNSS/SOURCETABLE\r\n\r\nSTR;A;\r\n", false, TipoRisposta::Tabella, 0},
        {"SOURCETABLE 200 OK\r\nServer: x\r\n", false, TipoRisposta::Tabella, 0},
        {"HTTP/1.0 401 Unauthorized\r\n", false, TipoRisposta::NonAutorizzato, 0},
        {"HTTP/1.1 404 Not Found\r\n", false, TipoRisposta::NonTrovato, 0},
        {"HTTP/1.1 500 Oops\r\n", false, TipoRisposta::Altro, 0},
        {"ERROR - Bad Password\r\n", false, TipoRisposta::Altro, 0},
        {std::string(kNtripMaxIntestazione + 1, 'x'), false, TipoRisposta::Altro, 0},
    };
    for (const Caso& c : casi) {
        const RispostaNtrip r = AnalizzaRisposta(c.testo, c.chiusa);
        EXPECT_EQ(r.Tipo, c.tipo) << c.testo.substr(0, 40);
        if (c.tipo == TipoRisposta::Flusso) {
            EXPECT_EQ(r.InizioDati, c.inizio) << c.testo.substr(0, 40);
        }
    }
    // The status line shown to the operator carries no control characters.
    EXPECT_EQ(AnalizzaRisposta("HTTP/1.0 403 \x1b[2J\r\n", false).Stato, "HTTP/1.0 403 ?[2J");
}

TEST(NtripProtocollo, SourceTableGivesTheStrMountPoints)
{
    const std::string tabella = "SOURCETABLE 200 OK\r\n"
                                "Content-Type: text/plain\r\n\r\n"
                                "CAS;caster;2101;Ca;X;0;ITA;45;9;0.0.0.0;0;http://x\r\n"
                                "NET;NET1;X;B;N;http://x;none;x;none\r\n"
                                "STR;BASE1;Pavia;RTCM 3.2;1004(1);2;GPS;NET1;ITA;45.1;9.1;1;0;sNTRIP;none;B;N;9600;\r\n"
                                "STR;BASE2;Lodi;RTCM 3.2;;2;GPS;NET1;ITA;45.3;9.5;1;0;x;none;B;N;9600;\r\n"
                                "STR;bad name;;\r\n"
                                "STRX;BASE3\n\r\n"
                                "ENDSOURCETABLE\r\n"
                                "STR;LAST;no CR";
    EXPECT_EQ(ListaBasiDaTabella(tabella), (std::vector<std::string>{"BASE1", "BASE2", "BASE3"}));
    EXPECT_TRUE(ListaBasiDaTabella("SOURCETABLE 200 OK\r\n\r\nENDSOURCETABLE\r\n").empty());
    EXPECT_TRUE(TabellaCompleta(tabella));
    EXPECT_FALSE(TabellaCompleta("SOURCETABLE 200 OK\r\nSTR;A;\r\nENDSOURCE"));
}

} // namespace
} // namespace velkor
