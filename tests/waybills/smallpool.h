#pragma once

// One vehicle on a schedule 08:00-17:00 with a break of an hour, its first driver, and one
// waybill of 30.11.2026 (key 1), 08:00 to 17:00, from 900 to 1000 km with 35,5 l of diesel
// left.
namespace testsupport {

inline const char* const kSmallPool[] = {
    "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
    "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
    "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, HIN, MINUTIN, HOUT, MOUT, "
    "HBREAK, MBREAK, TWO, NORMA) values (5, 0, 0, 1, 'А123ВС', 1, 8, 0, 17, 0, 1, 0, 0, 25)",
    "insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 3, 5, 1)",
    "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, ACCDATE, "
    "HIN, MINUTIN, HOUT, MOUT, KMIN, KMOUT) values (1, '7', 5, 3, 1, '30.11.2026', '30.11.2026', "
    "'30.11.2026', 8, 0, 17, 0, 900, 1000)",
    "insert into AVGSM (GSM, ROADLIST, FUEL, TYP, LIT) values (1, 1, 1, 2, 35.5)",
    "set generator GEN_AVROADLIST to 10",
    "set generator GEN_AVGSM to 10",
};

}  // namespace testsupport
