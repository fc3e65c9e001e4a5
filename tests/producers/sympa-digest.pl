#!/usr/bin/perl
# Makes a plain digest ("digestplain") of the posts with Sympa's own code: its message
# class flattens each post (get_plaindigest_body) and its template engine writes the digest
# from Sympa's digestplain template, as its digest spindle does. Sympa runs from an
# unpacked package under ROOT with a configuration of its own in WORK (SQLite, never
# opened). Writes the digest to standard output.
#
#   sympa-digest.pl ROOT WORK POST...
use strict;
use warnings;

my ($root, $work, @posts) = @ARGV;

# Sympa finds its files through Sympa::Constants: one pointing into ROOT and WORK is put
# before the package's own.
BEGIN {
    my ($root, $work) = @ARGV;
    die "usage: sympa-digest.pl ROOT WORK POST...\n" unless defined $work;
    my $share = "$root/usr/share/sympa";
    mkdir "$work/$_" or die "$work/$_: $!\n"
        for qw(lib lib/Sympa etc list_data spool spool/tmp);
    my %paths = (
        CONFIG => "$work/sympa.conf", WWSCONFIG => "$work/wwsympa.conf",
        SENDMAIL_ALIASES => "$work/aliases", PIDDIR => $work,
        EXPLDIR => "$work/list_data", SPOOLDIR => "$work/spool", SYSCONFDIR => "$work/etc",
        LOCALEDIR => "$root/usr/share/locale", LIBEXECDIR => "$root/usr/lib/sympa/bin",
        SBINDIR => "$root/usr/lib/sympa/bin", SCRIPTDIR => "$share/bin",
        MODULEDIR => "$share/lib", DEFAULTDIR => "$share/default", ARCDIR => "$work/arc",
        BOUNCEDIR => "$work/bounce", EXECCGIDIR => "$work/cgi", STATICDIR => "$work/static",
        CSSDIR => "$work/css", PICTURESDIR => "$work/pictures",
    );
    open my $constants, '>', "$work/lib/Sympa/Constants.pm" or die "$!\n";
    print $constants "package Sympa::Constants;\nuse strict;\n",
        "use constant VERSION => '6.2.70';\nuse constant USER => 'root';\n",
        "use constant GROUP => 'root';\n",
        (map {"use constant $_ => '$paths{$_}';\n"} sort keys %paths),
        "use constant EMAIL_LEN => 100;\nuse constant FAMILY_LEN => 50;\n",
        "use constant LIST_LEN => 50;\nuse constant ROBOT_LEN => 80;\n1;\n";
    close $constants;
    open my $conf, '>', "$work/sympa.conf" or die "$!\n";
    print $conf "domain example.jp\nlistmaster listmaster\@example.jp\n",
        "db_type SQLite\ndb_name $work/sympa.sqlite\nlang en\nlog_level 0\n";
    close $conf;
    unshift @INC, "$work/lib", "$share/lib";
}

use Conf;
use Sympa::Message;
use Sympa::Message::Template;

Conf::load("$work/sympa.conf", 1) or die "Sympa's configuration did not load\n";

# What the digest spindle gathers of each post.
my @messages;
for my $file (@posts) {
    open my $in, '<', $file or die "$file: $!\n";
    my $data = do { local $/; <$in> };
    close $in;
    my $message = Sympa::Message->new($data) or die "$file: Sympa cannot read it\n";
    push @messages, {
        id         => scalar(@messages) + 1,
        subject    => $message->{decoded_subject},
        from       => $message->get_decoded_header('From'),
        date       => $message->get_decoded_header('Date'),
        full_msg   => $message->as_string,
        body       => $message->body_as_string,
        plain_body => $message->get_plaindigest_body,
        message_id => $message->{message_id},
    };
}

my $digest = Sympa::Message::Template->new(
    context  => '*',
    template => 'digestplain',
    rcpt     => ['digest-reader@example.org'],
    data     => {
        to               => 'elena@example.jp',
        replyto          => 'elena@example.jp',
        fromlist         => 'elena-request@example.jp',
        list             => {name => 'elena'},
        date             => 'Mon, 21 Dec 2026',
        datetime         => 'Mon, 21 Dec 2026 19:15:56',
        table_of_content => 'Table of contents:',
        current_group    => 1,
        total_group      => 1,
        msg_list         => \@messages,
        auto_submitted   => 'auto-generated',
    },
) or die "Sympa's digestplain template did not make a message\n";
print $digest->as_string;
