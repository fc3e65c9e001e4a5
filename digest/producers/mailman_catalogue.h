// Written by digest/producers/extract-mailman-catalogue from GNU Mailman's message
// catalogues: do not edit. Mailman's digest headings and Subjects in every language
// it ships, each in the charsets its lists send; a Subject's {L} is the list's name
// and each {N} a number.
#pragma once

#include <array>
#include <string_view>

// clang-format off
// The heading over the list of the digest's topics.
inline constexpr auto kMailmanContentsHeadings = std::to_array<std::string_view>({
    "\xd0\x94\xd0\xbd\xd0\xb5\xd1\x88\xd0\xbd\xd0\xb8\xd1\x82\xd0\xb5 \xd1\x82\xd0\xb5\xd0\xbc\xd0\xb8:",  // bg
    "Today's Topics:",  // bn, el, en, eo, fa, fi, nb_NO, pl, si
    "Temes del dia:",  // ca
    "Dne\xc5\xa1n\xc3\xad t\xc3\xa9mata:",  // cs
    "Die heutigen Themen:",  // de
    "Temas del d\xc3\xad\x61:",  // es
    "Sujets du jour :",  // fr
    "\xd7\xa0\xd7\x95\xd7\xa9\xd7\x90\xd7\x99 \xd7\x94\xd7\x99\xd7\x95\xd7\x9d:",  // he
    "Mai t\xc3\xa9m\xc3\xa1k:",  // hu
    "Topik Hari Ini:",  // id
    "Argomenti del giorno:",  // it
    "\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xae\xe3\x83\x88\xe3\x83\x94\xe3\x83\x83\xe3\x82\xaf:",  // ja
    "\x1b$B:#F|$N%H%T%C%/\x1b(B:",  // ja
    "\xba\xa3\xc6\xfc\xa4\xce\xa5\xc8\xa5\xd4\xa5\xc3\xa5\xaf:",  // ja
    "\x8d\xa1\x93\xfa\x82\xcc\x83g\x83s\x83\x62\x83N:",  // ja
    "\xec\x98\xa4\xeb\x8a\x98\xec\x9d\x98 \xec\xa3\xbc\xec\xa0\x9c:",  // ko
    "Onderwerpen van vandaag:",  // nl
    "Subj\xc3\xa8\x63tes del jorn\xe2\x80\xaf:",  // oc
    "T\xc3\xb3picos de hoje:",  // pt, pt_BR
    "\xd0\xa1\xd0\xb5\xd0\xb3\xd0\xbe\xd0\xb4\xd0\xbd\xd1\x8f\xd1\x88\xd0\xbd\xd0\xb8\xd0\xb5 \xd1\x82\xd0\xb5\xd0\xbc\xd1\x8b:",  // ru
    "Temat e Sotme:",  // sq
    "Dagens \xc3\xa4mnen:",  // sv
    "Bug\xc3\xbcn\xc3\xbcn Konular\xc4\xb1:",  // tr
    "\xd0\xa1\xd1\x8c\xd0\xbe\xd0\xb3\xd0\xbe\xd0\xb4\xd0\xbd\xd1\x96\xd1\x88\xd0\xbd\xd1\x96 \xd0\xa2\xd0\xb5\xd0\xbc\xd0\xb8:",  // uk
    "\xe4\xbb\x8a\xe6\x97\xa5\xe8\xaf\x9d\xe9\xa2\x98\xef\xbc\x9a",  // zh_Hans
    "\xe6\x9c\xac\xe6\x97\xa5\xe3\x81\xae\xe8\xa9\xb1\xe9\xa1\x8c:",  // ja (2.1)
    "\x1b$BK\x5c\x46|$NOCBj\x1b(B:",  // ja (2.1)
    "\xcb\xdc\xc6\xfc\xa4\xce\xcf\xc3\xc2\xea:",  // ja (2.1)
    "\x96{\x93\xfa\x82\xcc\x98\x62\x91\xe8:",  // ja (2.1)
    "Meldungen des Tages:",  // de (2.1)
});

// The heading that states the count: the text before the count and after it.
struct MailmanCountHeading {
  std::string_view before;
  std::string_view after;
};
inline constexpr auto kMailmanCountHeadings = std::to_array<MailmanCountHeading>({
    {"\xd0\x94\xd0\xbd\xd0\xb5\xd1\x88\xd0\xbd\xd0\xb8\xd1\x82\xd0\xb5 \xd1\x82\xd0\xb5\xd0\xbc\xd0\xb8 (", " \xd1\x81\xd1\x8a\xd0\xbe\xd0\xb1\xd1\x89\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f)"},  // bg
    {"Today's Topics (", " messages)"},  // bn, el, en, fa, fi, ja, nb_NO, pl, ru, si, sq, sv, uk
    {"Temes d'avui (", " missatges)"},  // ca
    {"Dne\xc5\xa1n\xc3\xad t\xc3\xa9mata (", " zpr\xc3\xa1v)"},  // cs
    {"Heutige Themen (", " Meldungen)"},  // de
    {"Hodia\xc5\xad\x61j Temoj (", " mesa\xc4\x9doj)"},  // eo
    {"Temas de hoy (", " mensajes)"},  // es
    {"Sujets du jour (", " messages)"},  // fr
    {"\xd7\xa0\xd7\x95\xd7\xa9\xd7\x90\xd7\x99 \xd7\x94\xd7\x99\xd7\x95\xd7\x9d (", " \xd7\x94\xd7\x95\xd7\x93\xd7\xa2\xd7\x95\xd7\xaa)"},  // he
    {"Mai t\xc3\xa9m\xc3\xa1k (", " db.)"},  // hu
    {"Topik Hari Ini (", " pesan)"},  // id
    {"Argomenti del giorno (", " messaggi)"},  // it
    {"\xec\x98\xa4\xeb\x8a\x98\xec\x9d\x98 \xec\xa3\xbc\xec\xa0\x9c (", " \xeb\xa9\x94\xec\x8b\x9c\xec\xa7\x80)"},  // ko
    {"Onderwerpen van vandaag (", " berichten)"},  // nl
    {"Subj\xc3\xa8\x63tes del jorn (", " messatges)"},  // oc
    {"T\xc3\xb3picos de hoje (", " mensagens)"},  // pt, pt_BR
    {"Bug\xc3\xbcn\xc3\xbcn Konular\xc4\xb1 (", " mesaj)"},  // tr
    {"\xe4\xbb\x8a\xe6\x97\xa5\xe8\xaf\x9d\xe9\xa2\x98\xef\xbc\x88", " \xe6\x9d\xa1\xe6\xb6\x88\xe6\x81\xaf\xef\xbc\x89"},  // zh_Hans
});

// The digest's Subject.
inline constexpr auto kMailmanDigestSubjects = std::to_array<std::string_view>({
    "{L} \xd0\xa1\xd0\xb1\xd0\xbe\xd1\x80\xd0\xbd\xd0\xbe \xd0\xbf\xd0\xb8\xd1\x81\xd0\xbc\xd0\xbe \xd0\xb3\xd0\xbe\xd0\xb4. {N}, \xd0\xb1\xd1\x80\xd0\xbe\xd0\xb9 {N}",  // bg
    "{L} Digest, Vol {N}, Issue {N}",  // bn, el, en, eo, fa, fi, fr, hu, id, ja, nb_NO, oc, pl, ru, si, sq, sv, uk
    "{L} Resum, Vol {N}, Nombre {N}",  // ca
    "Shrnut\xc3\xad z {L}, \xc4\x8c\xc3\xadslo {N}, Vyd\xc3\xa1n\xc3\xad {N}",  // cs
    "{L} Digest, Vol {N}, Ausgabe {N}",  // de
    "{L} Resumen, Vol {N}, N\xc3\xbamero {N}",  // es
    "\xd7\xaa\xd7\xa7\xd7\xa6\xd7\x99\xd7\xa8 \xd7\xa9\xd7\x9c {L}, \xd7\x9b\xd7\xa8\xd7\x9a {N}, \xd7\x92\xd7\x99\xd7\x9c\xd7\x99\xd7\x95\xd7\x9f {N}",  // he
    "{L} Raggruppamento, Volume {N}, Numero {N}",  // it
    "{L} \xeb\x8b\xa4\xec\x9d\xb4\xec\xa0\x9c\xec\x8a\xa4\xed\x8a\xb8, Vol {N}, Issue {N}",  // ko
    "{L} Verzamelmail, Volume {N}, Uitgave {N}",  // nl
    "{L} - Resumo, Vol {N}, N\xc3\xbamero {N}",  // pt, pt_BR
    "{L} \xc3\x96zeti, Cilt {N}, Say\xc4\xb1 {N}",  // tr
    "{L} \xe6\x91\x98\xe8\xa6\x81\xef\xbc\x8c{N} \xe5\x8d\xb7\xef\xbc\x8c{N} \xe6\x9c\x9f",  // zh_Hans
    "{L} \xe3\x81\xbe\xe3\x81\xa8\xe3\x82\x81\xe8\xaa\xad\xe3\x81\xbf, {N} \xe5\xb7\xbb, {N} \xe5\x8f\xb7",  // ja (2.1)
    "{L} \x1b$B$^$H$aFI$_\x1b(B, {N} \x1b$B4,\x1b(B, {N} \x1b$B9f\x1b(B",  // ja (2.1)
    "{L} \xa4\xde\xa4\xc8\xa4\xe1\xc6\xc9\xa4\xdf, {N} \xb4\xac, {N} \xb9\xe6",  // ja (2.1)
    "{L} \x82\xdc\x82\xc6\x82\xdf\x93\xc7\x82\xdd, {N} \x8a\xaa, {N} \x8d\x86",  // ja (2.1)
    "{L} Nachrichtensammlung, Band {N}, Eintrag {N}",  // de (2.1)
    "Lot {L}, Vol {N}, Parution {N}",  // fr (2.1)
    "Resumen de {L}, Vol {N}, Env\xc3\xado {N}",  // es (2.1)
    "Resumen de {L}, Vol {N}, Env\xedo {N}",  // es (2.1)
});
// clang-format on
